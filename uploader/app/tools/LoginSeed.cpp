// Demonstration tool: stores a remembered login in the uploader's settings
// (id, enciphered password, "remember the id" and "stay signed in"), so a
// scripted start signs in by itself, as after a seller's earlier login.
//
// usage: uploader-login-seed ID PASSWORD

#include "CredentialCipher.h"
#include "StoredPasswordKey.h"

#include <QCoreApplication>
#include <QSettings>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: uploader-login-seed ID PASSWORD\n");
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings settings;
    CredentialCipher cipher(storedPasswordKey());
    settings.setValue(QStringLiteral("user_id"), arguments.at(1));
    settings.setValue(QStringLiteral("user_pw"), cipher.encryptToString(arguments.at(2)));
    settings.setValue(QStringLiteral("user_id_memorys"), true);
    settings.setValue(QStringLiteral("auto_login"), true);
    settings.sync();
    return settings.status() == QSettings::NoError ? 0 : 1;
}
