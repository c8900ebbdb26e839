/*
 * Keeps two kinds of data in one INI file: client registrations as numbered groups under
 * "clients", and plain class keys as nested paths under "classes". Registrations are found by
 * scanning the groups for a matching id with findGroup, while class keys are addressed directly
 * through settingsKey. The object holds only the file path; methods that read or change the data
 * open their own QSettings on it. Writers call sync before they read status, because QSettings
 * defers writes and a failure would not show yet.
 */
#include "ClientClassStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace {
const QString ClientsGroup = QStringLiteral("clients");
const QString KeysGroup = QStringLiteral("classes");

// "a\\b/c\\" -> "classes/a/b/c": registry paths use "\\", QSettings "/".
QString settingsKey(const QString &keyPath, const QString &name = QString())
{
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.prepend(KeysGroup);
    if (!name.isEmpty())
        parts.append(name);
    return parts.join(QLatin1Char('/'));
}

// A path of separators alone has no parts. settingsKey would turn it into the bare "classes"
// group, and removeKey would then wipe all class keys, so callers check here first.
bool hasKeyPath(const QString &keyPath)
{
    QString path = keyPath;
    return !path.replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty();
}

// INI keys treat "{", "}" and letter case awkwardly: each registration is a
// numbered group holding its class id as a value.
QString findGroup(QSettings &settings, const QString &classId)
{
    // childGroups lists what lies below the current group. The loop breaks rather than returns so
    // that endGroup still runs; callers build their keys from the root.
    settings.beginGroup(ClientsGroup);
    const QStringList groups = settings.childGroups();
    QString found;
    for (const QString &group : groups) {
        if (settings.value(group + QStringLiteral("/class_id")).toString()
                .compare(classId, Qt::CaseInsensitive) == 0) {
            found = group;
            break;
        }
    }
    settings.endGroup();
    return found;
}
} // namespace

ClientClassStore::ClientClassStore()
    : path(defaultFilePath())
{
}

ClientClassStore::ClientClassStore(const QString &filePath)
    : path(filePath)
{
}

QString ClientClassStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tarvex/upload-clients.ini");
}

QString ClientClassStore::filePath() const
{
    return path;
}

bool ClientClassStore::registerClient(const QString &classId, const QString &program,
                                      const QStringList &arguments)
{
    // Trimming serves only the blank test; the id is stored and compared with any surrounding
    // spaces.
    if (classId.trimmed().isEmpty() || !QFileInfo(program).isAbsolute())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    QString group = findGroup(settings, classId);
    if (group.isEmpty()) {
        settings.beginGroup(ClientsGroup);
        // Takes the lowest free number: with groups 1 and 3 present, the new one is 2. A removed
        // registration's number can be used again, so it is no lasting identity.
        int next = 1;
        while (settings.childGroups().contains(QString::number(next)))
            ++next;
        settings.endGroup();
        group = QString::number(next);
    }
    // An existing group gets all three values overwritten, so nothing of the former program or
    // arguments remains.
    const QString prefix = ClientsGroup + QLatin1Char('/') + group + QLatin1Char('/');
    settings.setValue(prefix + QStringLiteral("class_id"), classId);
    settings.setValue(prefix + QStringLiteral("program"), QDir::cleanPath(program));
    settings.setValue(prefix + QStringLiteral("arguments"), arguments);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool ClientClassStore::unregisterClient(const QString &classId)
{
    QSettings settings(path, QSettings::IniFormat);
    const QString group = findGroup(settings, classId);
    // This return also protects the other entries: with an empty group the path below would be
    // "clients/", which QSettings reads as the whole "clients" group.
    if (group.isEmpty())
        return true;
    settings.remove(ClientsGroup + QLatin1Char('/') + group);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool ClientClassStore::find(const QString &classId, ClientRegistration *registration) const
{
    if (classId.trimmed().isEmpty() || !QFileInfo::exists(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    const QString group = findGroup(settings, classId);
    if (group.isEmpty())
        return false;
    // A null pointer asks only whether the id exists, as isRegistered does; on a false return the
    // caller's struct is left untouched.
    if (registration) {
        const QString prefix = ClientsGroup + QLatin1Char('/') + group + QLatin1Char('/');
        registration->classId = settings.value(prefix + QStringLiteral("class_id")).toString();
        registration->program = settings.value(prefix + QStringLiteral("program")).toString();
        registration->arguments = settings.value(prefix + QStringLiteral("arguments")).toStringList();
    }
    return true;
}

bool ClientClassStore::isRegistered(const QString &classId) const
{
    return find(classId, nullptr);
}

bool ClientClassStore::setKeyValues(const QList<KeyValue> &values)
{
    // Checks the whole list before writing, so one unusable entry leaves the file as it was.
    for (const KeyValue &value : values)
        if (!hasKeyPath(value.keyPath) || value.name.isEmpty())
            return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    for (const KeyValue &value : values)
        settings.setValue(settingsKey(value.keyPath, value.name), value.data);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString ClientClassStore::keyValue(const QString &keyPath, const QString &name) const
{
    // An empty name is refused because settingsKey would drop it and address the key itself.
    if (!hasKeyPath(keyPath) || name.isEmpty() || !QFileInfo::exists(path))
        return QString();
    QSettings settings(path, QSettings::IniFormat);
    const QVariant data = settings.value(settingsKey(keyPath, name));
    if (!data.isValid())
        return QString();
    // An empty value exists: it reads as an empty, not a null, text.
    const QString text = data.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

bool ClientClassStore::removeKey(const QString &keyPath)
{
    if (!hasKeyPath(keyPath))
        return false;
    if (!QFileInfo::exists(path))
        return true;
    QSettings settings(path, QSettings::IniFormat);
    const QString key = settingsKey(keyPath);
    const QStringList keys = settings.allKeys();
    // allKeys lists values, not groups, so a key that has only sub-keys is recognised by its
    // prefix. The added slash keeps "classes/ab" from counting as part of "classes/a".
    const bool present = std::any_of(keys.begin(), keys.end(), [&](const QString &existing) {
        return existing == key || existing.startsWith(key + QLatin1Char('/'));
    });
    if (!present)
        return true;
    settings.remove(key);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
