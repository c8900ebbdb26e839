#include "MyWebenginePage.h"

#include <QChildEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QWebEngineView>
#include <QWebEngineSettings>
#include <QtDebug>

namespace {
// Unknown schemes would otherwise be handed to the desktop by the engine
// itself when the user clicks them, past the checks below.
void refuseUnknownSchemes(QWebEnginePage *page)
{
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

// How long a click or key press lets one address out: the engine's request
// follows the input within moments, so this only has to cover a busy machine.
constexpr qint64 GestureLifetimeMs = 5000;
} // namespace

MyWebenginePage::MyWebenginePage(QObject *parent) : QWebEnginePage(parent)
{
    refuseUnknownSchemes(this);
    // The engine then lets a script open a window only on a user gesture.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Input reaches the widget the view makes for the page's content, which
    // may come and go: watch the view for its children.
    if (auto *view = qobject_cast<QWebEngineView *>(parent)) {
        view->installEventFilter(this);
        for (QObject *child : view->children())
            child->installEventFilter(this);
    }
}

void MyWebenginePage::noteUserGesture()
{
    gesture.start();
}

bool MyWebenginePage::takeUserGesture()
{
    const bool recent = gesture.isValid() && gesture.elapsed() < GestureLifetimeMs;
    gesture.invalidate();
    return recent;
}

bool MyWebenginePage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == parent())
            static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        noteUserGesture();
        break;
    default:
        break;
    }
    return QWebEnginePage::eventFilter(watched, event);
}

MyWebenginePage::~MyWebenginePage()
{
    delete temporaryPage; // a window page that never got an address
}

bool MyWebenginePage::isBrowserAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool MyWebenginePage::openInBrowser(const QUrl &url)
{
    if (!isBrowserAddress(url)) {
        qWarning() << "not opened in the browser, not a web address:" << url.scheme();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QWebEnginePage *MyWebenginePage::createWindow(WebWindowType)
{
    if (!takeUserGesture()) {
        qInfo() << "banner: a new window without a click, not opened";
        return nullptr;
    }
    // A page that never learnt its address is deleted when a newer one
    // replaces it, instead of being left behind.
    if (temporaryPage) {
        disconnect(temporaryPage, &QWebEnginePage::urlChanged, this, nullptr);
        temporaryPage->deleteLater();
    }
    auto *page = new QWebEnginePage(profile(), nullptr);
    refuseUnknownSchemes(page);
    temporaryPage = page;
    connect(page, &QWebEnginePage::urlChanged, this,
            [this, page](const QUrl &url) { onTemporaryPageUrlChanged(page, url); });
    return page;
}

void MyWebenginePage::onTemporaryPageUrlChanged(QWebEnginePage *page, const QUrl &url)
{
    // Only the first address counts.
    disconnect(page, &QWebEnginePage::urlChanged, this, nullptr);
    if (page == temporaryPage)
        temporaryPage = nullptr;
    page->deleteLater();
    emit newPageUrlChanged(url);
}

bool MyWebenginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (type == QWebEnginePage::NavigationTypeLinkClicked) {
        if (!isBrowserAddress(url)) {
            openInBrowser(url); // refuses and logs it
            return false; // a local file or another program's scheme: not followed either
        }
        if (takeUserGesture())
            openInBrowser(url);
        else
            qInfo() << "banner: a link followed without a click, not opened in the browser";
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
