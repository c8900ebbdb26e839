// The installer download of the update host, signed by the stand-in's own
// key. The key is made on first start and kept in
// <data-dir>/installer-signing-key.hex (owner-only); its public half, the
// value for "security/installer_signer", is served at
// /__standin/installer_signer. The installer is a small shell script that
// only records how it was started.
#include "StandinRoutes.h"

#include "TrustVerification.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

platform::SigningKey standinSigningKey(const QString &dataDir)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("installer-signing-key.hex"));
    QFile stored(path);
    if (stored.open(QIODevice::ReadOnly)) {
        const platform::SigningKey key = platform::signingKeyFromSeed(QByteArray::fromHex(stored.readAll().trimmed()));
        if (!key.privateKey.isEmpty())
            return key;
    }
    const platform::SigningKey key = platform::generateSigningKey();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(key.privateKey.toHex() + '\n');
        file.commit();
    }
    return key;
}

QByteArray standinInstaller(const QString &dataDir)
{
    const QByteArray marker = QDir(dataDir).filePath(QStringLiteral("installer-runs.log")).toUtf8();
    return "#!/bin/sh\n"
           "# Stand-in installer: records its arguments and ends.\n"
           "echo \"$(date '+%F %T') installer started with: $*\" >> '" + marker + "'\n"
           "exit 0\n";
}

} // namespace

STANDIN_ROUTES(tarvexInstaller)
{
    const platform::SigningKey key = standinSigningKey(context.dataDir);
    const QByteArray signedInstaller = platform::signPayload(standinInstaller(context.dataDir), key.privateKey);
    const QByteArray publicKey = key.publicKey.toHex();

    server.route("GET", "/yomdar/tarvex_ym_setup.exe",
                 fakehttp::Reply::text(signedInstaller, 200, "application/octet-stream"));
    server.route("GET", "/__standin/installer_signer", fakehttp::Reply::text(publicKey + '\n'));
}
