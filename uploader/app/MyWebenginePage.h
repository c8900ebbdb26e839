#pragma once
// The banner's web page: clicked links and pages that ask for a new window
// go to the system's web browser, for http and https addresses only, and
// only for what the user started: each click or key press on the view lets
// at most one address out, for a few seconds. Script alone opens nothing.

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class MyWebenginePage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit MyWebenginePage(QObject *parent = nullptr);
    ~MyWebenginePage() override;

    // Whether an address may be handed to the system browser: only web
    // addresses, never local files or another program's URL scheme.
    static bool isBrowserAddress(const QUrl &url);
    // Opens a web address in the system browser; other addresses are refused
    // (logged). Returns whether it was handed on.
    static bool openInBrowser(const QUrl &url);

    // The user pressed a mouse button or a key on the page's view; the view
    // given to the constructor as parent reports this by itself.
    void noteUserGesture();

signals:
    // The address of a page that the banner tried to open in a new window.
    void newPageUrlChanged(const QUrl &url);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTemporaryPageUrlChanged(QWebEnginePage *page, const QUrl &url);
    // Uses up the last gesture: true when there was one, recent and unused.
    bool takeUserGesture();

    QElapsedTimer gesture; // invalid: no unused gesture

    QPointer<QWebEnginePage> temporaryPage;
};
