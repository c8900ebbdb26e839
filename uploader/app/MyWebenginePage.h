#pragma once
// The banner's web page: clicked links and pages that ask for a new window
// go to the system's web browser, for http and https addresses only.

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

signals:
    // The address of a page that the banner tried to open in a new window.
    void newPageUrlChanged(const QUrl &url);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void onTemporaryPageUrlChanged(QWebEnginePage *page, const QUrl &url);

    QPointer<QWebEnginePage> temporaryPage;
};
