#pragma once
// Starts a program detached from the caller (never waited for), optionally
// as another user. The start counts as successful only when the program
// image was really executed; an exec failure is reported with its reason.

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace platform {

struct SpawnIdentity {
    bool switchUser = false; // false: the caller's own rights
    uid_t uid = 0;
    gid_t gid = 0;
};

// `arguments` exclude the program itself; argv[0] is `argv0` (the program
// when empty). The environment is the caller's, with HOME, USER and LOGNAME
// of the target user when the user is switched. The program's standard
// input is `standardInput` when it is 0 or more, otherwise the caller's.
bool spawnDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                   const SpawnIdentity &identity, QString *error, const QString &argv0 = QString(),
                   int standardInput = -1);

// As spawnDetached with the caller's rights, but a detached process stays
// the program's parent and waits for it: an elevation prompt refuses a
// caller that has already gone (its parent would be init).
bool spawnDetachedWithParent(const QString &program, const QStringList &arguments,
                             const QString &workingDirectory, QString *error);

} // namespace platform
