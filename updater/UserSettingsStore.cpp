#include "UserSettingsStore.h"

#include "PrivateSettingsStore.h"
#include "UnelevatedTask.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtDebug>

#include <memory>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString Organization = QStringLiteral("Tarvex");
const QString Application = QStringLiteral("yomdar");

// The raw call changes the groups of the calling thread only, as setfsuid()
// and setfsgid() do; glibc's setgroups() would change every thread's.
bool setThreadGroups(const QVector<gid_t> &groups)
{
    return ::syscall(SYS_setgroups, size_t(groups.size()), groups.constData()) == 0;
}

// The calling thread's file-system identity switched to a user for the
// scope's lifetime: every open, create, rename and link walk is checked as
// that user. The thread's other rights stay root's, and the identity is
// restored at the end of the scope.
class UserFileRights {
public:
    UserFileRights(uid_t uid, gid_t gid, const QVector<gid_t> &groups)
    {
        const int count = ::getgroups(0, nullptr);
        savedGroups.resize(qMax(count, 0));
        if (count < 0 || ::getgroups(count, savedGroups.data()) != count)
            return;
        savedGid = gid_t(::setfsgid(gid_t(-1)));
        savedUid = uid_t(::setfsuid(uid_t(-1)));
        changed = true;
        if (!setThreadGroups(groups))
            return;
        ::setfsgid(gid);
        ::setfsuid(uid);
        // Each call returns the previous value; an invalid id only reads it.
        held = uid_t(::setfsuid(uid_t(-1))) == uid && gid_t(::setfsgid(gid_t(-1))) == gid;
    }
    ~UserFileRights()
    {
        if (!changed)
            return;
        ::setfsuid(savedUid);
        ::setfsgid(savedGid);
        setThreadGroups(savedGroups);
    }
    UserFileRights(const UserFileRights &) = delete;
    UserFileRights &operator=(const UserFileRights &) = delete;

    bool isHeld() const { return held; }

private:
    QVector<gid_t> savedGroups;
    uid_t savedUid = 0;
    gid_t savedGid = 0;
    bool changed = false;
    bool held = false;
};

} // namespace

template <typename Use>
bool UserSettingsStore::access(Use use) const
{
    std::unique_ptr<UserFileRights> rights;
    if (forSignedInUser) {
        if (userKnown)
            rights = std::make_unique<UserFileRights>(uid, gid, groups);
        if (!rights || !rights->isHeld()) {
            qWarning() << "settings store: cannot take the rights of user id" << uid;
            return false;
        }
    }
    // A fresh object for each access, gone (with the update it posts to
    // itself on a change) before the rights are restored.
    QSettings settings(Organization, Application);
    use(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qWarning().noquote() << "settings store: cannot access" << settings.fileName();
        return false;
    }
    return true;
}

UserSettingsStore::UserSettingsStore()
{
    forSignedInUser = updaterrun::signedInUser(&uid, &gid);
    if (forSignedInUser) {
        struct passwd entry {};
        struct passwd *found = nullptr;
        QByteArray buffer(16384, '\0');
        if (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found) {
            qWarning() << "settings store: unknown user id" << uid;
            userKnown = false; // no access at all rather than root's store
        } else {
            int count = 64;
            groups.resize(count);
            while (::getgrouplist(entry.pw_name, gid, groups.data(), &count) < 0) {
                groups.resize(count + 1);
                count = groups.size();
            }
            groups.resize(count);
            // Every user-scope store of this process is the user's.
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QDir(QFile::decodeName(entry.pw_dir)).filePath(QStringLiteral(".config")));
        }
    }
    // The store holds the uploader's enciphered password: what the updater
    // writes must not create it readable by others.
    access([](QSettings &settings) { makeSettingsStorePrivate(settings.fileName()); });
}

QVariant UserSettingsStore::value(const QString &key, const QVariant &defaultValue) const
{
    QVariant result = defaultValue;
    access([&](QSettings &settings) { result = settings.value(key, defaultValue); });
    return result;
}

bool UserSettingsStore::setValue(const QString &key, const QVariant &value)
{
    return access([&](QSettings &settings) { settings.setValue(key, value); });
}

bool UserSettingsStore::remove(const QString &key)
{
    return access([&](QSettings &settings) { settings.remove(key); });
}
