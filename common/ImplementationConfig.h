#pragma once
// Implementation settings: server hosts, the stored-password key and the
// installer's expected signer. Compiled-in defaults, overridden by
// "config.ini" in the programs' own folder. Never read from environment
// variables or the user's settings store: the updater and the handler run
// elevated, so nothing a user can set may redirect them.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

class ImplementationConfig {
public:
    // The process-wide settings, loaded from applicationDirPath()/config.ini
    // on first use.
    static ImplementationConfig &instance();

    // Host keys of group [hosts].
    static constexpr const char *Tarvex = "tarvex";
    static constexpr const char *TarvexApp = "tarvex_app";
    static constexpr const char *QuenbySecure = "quenby_secure";
    static constexpr const char *Quenby = "quenby";
    static constexpr const char *ZandoraSecure = "zandora_secure";
    static constexpr const char *Zandora = "zandora";
    static constexpr const char *ZandoraSite = "zandora_site";
    static constexpr const char *Morlith = "morlith";
    static constexpr const char *MorlithList = "morlith_list";
    static constexpr const char *MorlithImage = "morlith_image";
    static constexpr const char *MorlithService = "morlith_service";
    static constexpr const char *Update = "update";

    // The elevation program, "group/key" for value().
    static constexpr const char *ElevationProgram = "security/elevation_program";

    // The raw value of a host key: a host name, or a whole origin such as
    // "http://127.0.0.1:8123" for local use.
    QString host(const QString &key) const;

    // The origin for a host key, without a trailing "/": "https://" + host
    // for a plain host name (or `plainScheme` + "://" for the few requests
    // that the Parts make over plain HTTP), the value itself for an origin.
    QString origin(const QString &key, const QString &plainScheme = QStringLiteral("https")) const;

    // origin(key) followed by `path` (which starts with "/").
    QUrl url(const QString &key, const QString &path,
             const QString &plainScheme = QStringLiteral("https")) const;

    // Bound of every reply body the programs read into memory (site replies,
    // the version document, the update manifest): [network] max_reply_bytes,
    // DefaultMaxReplyBytes when unset or not a positive number.
    qint64 maxReplyBytes() const;
    static constexpr qint64 DefaultMaxReplyBytes = 16 * 1024 * 1024;

    // Any other setting, "group/key".
    QString value(const QString &groupAndKey, const QString &fallback = QString()) const;

    // Tests and tools set values directly ("hosts/tarvex", "security/cipher_key").
    void setValue(const QString &groupAndKey, const QString &value);
    // Forget every override and read `path` (a missing file leaves the defaults).
    void load(const QString &path);
    void resetToDefaults();

    static QString defaultConfigPath();
    static QHash<QString, QString> defaults();

private:
    ImplementationConfig();
    mutable QMutex mutex;
    QHash<QString, QString> values;
};
