#pragma once
// The site's cookie jar. It only opens the jar's complete cookie list to the
// site control, so that every cookie can be deleted; everything else is the
// base jar's behaviour.

#include <QNetworkCookieJar>

class ClearCookie : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    ~ClearCookie() override;

    using QNetworkCookieJar::allCookies;
};
