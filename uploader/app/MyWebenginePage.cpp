#include "MyWebenginePage.h"

#include <QDesktopServices>
#include <QWebEngineSettings>
#include <QtDebug>

namespace {
// Unknown schemes would otherwise be handed to the desktop by the engine
// itself when the user clicks them, past the checks below.
void refuseUnknownSchemes(QWebEnginePage *page)
{
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}
} // namespace

MyWebenginePage::MyWebenginePage(QObject *parent) : QWebEnginePage(parent)
{
    refuseUnknownSchemes(this);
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
    if (type == QWebEnginePage::NavigationTypeLinkClicked && !openInBrowser(url))
        return false; // a local file or another program's scheme: not followed either
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
