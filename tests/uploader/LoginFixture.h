#pragma once
// A fake Tarvex seller service for the login page: the login form's fields
// are recorded, and the reply says what the test set up.

#include "FakeHttpServer.h"
#include "ImplementationConfig.h"

#include <QCoreApplication>
#include <QSettings>

namespace loginfixture {

inline QByteArray loginReply(const QString &nickname)
{
    return QStringLiteral("{\"status\":\"200\",\"nickname\":\"%1\",\"cash_base\":\"10\"}").arg(nickname).toUtf8();
}

// The settings store the uploader uses, emptied.
inline void useUploaderSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings().clear();
}

inline void pointTarvexAt(const fakehttp::Server &server)
{
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex_app"), server.origin());
}

inline const QByteArray LoginPath = "/www/SellerApi/user_login/";

} // namespace loginfixture
