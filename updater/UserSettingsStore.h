#pragma once
// The updater's view of the settings store (organisation "Tarvex",
// application "yomdar"): the build it installed, the beta choice, the
// force-pass switch and the post-update programs' run markers.
//
// The store is the signed-in user's. An updater that runs as root for a user
// (through pkexec or sudo, updaterrun::signedInUser) uses that user's store,
// ~/.config/Tarvex/yomdar.conf of the home in the password database (pkexec
// clears the environment, so HOME and XDG_CONFIG_HOME are root's), and opens
// it only with that user's file-system rights: a link the user planted at the
// folder or the file leads root's rights nowhere, and what is created there
// belongs to the user. Without a signed-in user the process's own store is
// used with its own rights.
//
// Every call is one complete access: the store is opened, read or written
// and synced, and closed again before the call returns, all on the calling
// thread with the user's rights. Nothing is left for a later implicit write
// (an event or a destructor) with root's rights, and what the user's own
// programs wrote meanwhile is kept.

#include <QString>
#include <QVariant>
#include <QVector>

#include <sys/types.h>

class QSettings;

class UserSettingsStore {
public:
    // Makes the store private (0600 in a 0700 folder) as its user.
    UserSettingsStore();

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Written to the file before returning; false (with a warning in the log)
    // when it could not be.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);

private:
    // Runs `use` on the opened store with the store user's rights; false when
    // the rights could not be taken or the store could not be synced.
    template <typename Use>
    bool access(Use use) const;

    bool forSignedInUser = false;
    bool userKnown = true;
    uid_t uid = 0;
    gid_t gid = 0;
    QVector<gid_t> groups;
};
