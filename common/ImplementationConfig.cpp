#include "ImplementationConfig.h"

#include "DeliverableNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

QHash<QString, QString> ImplementationConfig::defaults()
{
    return {
        {QStringLiteral("hosts/tarvex"), QStringLiteral("seller.tarvex.example")},
        {QStringLiteral("hosts/tarvex_app"), QStringLiteral("app.tarvex.example")},
        {QStringLiteral("hosts/quenby_secure"), QStringLiteral("secure.quenby.example")},
        {QStringLiteral("hosts/quenby"), QStringLiteral("www.quenby.example")},
        {QStringLiteral("hosts/zandora_secure"), QStringLiteral("secure.zandora.example")},
        {QStringLiteral("hosts/zandora"), QStringLiteral("api.zandora.example")},
        {QStringLiteral("hosts/zandora_site"), QStringLiteral("www.zandora.example")},
        {QStringLiteral("hosts/morlith"), QStringLiteral("www.morlith.example")},
        {QStringLiteral("hosts/morlith_list"), QStringLiteral("list.morlith.example")},
        {QStringLiteral("hosts/morlith_image"), QStringLiteral("image.morlith.example")},
        {QStringLiteral("hosts/morlith_service"), QStringLiteral("service.morlith.example")},
        {QStringLiteral("hosts/update"), QStringLiteral("update.tarvex.example")},
        // Raw Ed25519 public key (64 hex digits) of the installer's signer;
        // empty: no installer is trusted.
        {QStringLiteral("security/installer_signer"), QString()},
        // 64-bit key of the remembered password's cipher; changing it makes
        // passwords stored before unreadable.
        {QStringLiteral("security/cipher_key"), QStringLiteral("0x5D3A9C17E2B4806F")},
        {QStringLiteral("network/max_reply_bytes"), QString::number(DefaultMaxReplyBytes)},
        // The program that asks for raised rights (absolute path only).
        {QString::fromLatin1(ElevationProgram), QStringLiteral("/usr/bin/pkexec")},
    };
}

ImplementationConfig &ImplementationConfig::instance()
{
    // The initialiser runs once, even when threads race to the first call. The object is never
    // deleted, so it stays usable while other statics are destroyed.
    static ImplementationConfig *config = [] {
        auto *c = new ImplementationConfig;
        c->load(defaultConfigPath());
        return c;
    }();
    return *config;
}

ImplementationConfig::ImplementationConfig() : values(defaults()) {}

QString ImplementationConfig::defaultConfigPath()
{
    // applicationDirPath needs the application object. If instance is first called before that
    // exists, the empty path makes load keep the defaults, and later calls do not read the file
    // again.
    if (!QCoreApplication::instance())
        return QString();
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QString::fromLatin1(deliverable::ImplementationConfig));
}

void ImplementationConfig::resetToDefaults()
{
    QMutexLocker lock(&mutex);
    values = defaults();
}

void ImplementationConfig::load(const QString &path)
{
    // The new table is built in a local hash and swapped in under the lock, so a reader sees the
    // old settings or the new ones, never a mixture.
    QHash<QString, QString> loaded = defaults();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QSettings file(path, QSettings::IniFormat);
        // Keys arrive as "group/key", the form the defaults use, so an entry replaces its default.
        // An entry left empty in the file replaces it too.
        for (const QString &key : file.allKeys())
            loaded.insert(key, file.value(key).toString().trimmed());
    }
    QMutexLocker lock(&mutex);
    values = loaded;
}

QString ImplementationConfig::value(const QString &groupAndKey, const QString &fallback) const
{
    QMutexLocker lock(&mutex);
    // The fallback serves only a missing key; a stored empty text is returned as it is.
    return values.value(groupAndKey, fallback);
}

void ImplementationConfig::setValue(const QString &groupAndKey, const QString &value)
{
    QMutexLocker lock(&mutex);
    values.insert(groupAndKey, value);
}

qint64 ImplementationConfig::maxReplyBytes() const
{
    bool ok = false;
    const qint64 bytes = value(QStringLiteral("network/max_reply_bytes")).toLongLong(&ok);
    return ok && bytes > 0 ? bytes : DefaultMaxReplyBytes;
}

QString ImplementationConfig::host(const QString &key) const
{
    return value(QStringLiteral("hosts/") + key);
}

QString ImplementationConfig::origin(const QString &key, const QString &plainScheme) const
{
    QString h = host(key);
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    if (h.contains(QLatin1String("://")))
        return h;
    return plainScheme + QStringLiteral("://") + h;
}

QUrl ImplementationConfig::url(const QString &key, const QString &path, const QString &plainScheme) const
{
    return QUrl(origin(key, plainScheme) + path);
}
