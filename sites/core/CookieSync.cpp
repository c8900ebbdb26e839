// Copying the site's login cookies into the embedded web pages' profile.
#include "IKxControl.h"

#include <QEventLoop>
#include <QNetworkCookie>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

void IKxControl::syncCookiesToWebEngine()
{
    const QString address = siteUrl();
    const QList<QNetworkCookie> cookies = jar.cookiesForUrl(QUrl(address));
    if (cookies.isEmpty())
        return;

    QWebEngineCookieStore *store = QWebEngineProfile::defaultProfile()->cookieStore();
    QEventLoop loop;
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &loop, &QEventLoop::quit);
    // A store that never confirms a cookie must not hold the program: each
    // wait ends after the bound and the copy goes on with the next cookie.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (const QNetworkCookie &cookie : cookies) {
        store->setCookie(cookie, QUrl(address));
        bound.start(cookieConfirmTimeoutMs);
        loop.exec();
        bound.stop();
    }
}
