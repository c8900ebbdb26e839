#pragma once
// Stands in for the Task Scheduler's one-shot task that starts a program
// with the signed-in user's limited token from an elevated process.
//
// On this platform the "signed-in user" of a process running as root is the
// user who started it through sudo or pkexec (SUDO_UID, then PKEXEC_UID).
// When neither names a user other than root, the program starts with the
// caller's own rights. A caller that is not root always starts it with its
// own rights. The started program is not waited for.

#include <QString>
#include <sys/types.h>

namespace updaterrun {

// The user whose rights the program gets; false when the caller's own rights
// apply.
bool signedInUser(uid_t *uid, gid_t *gid);

// `parameters` is one Windows command-line text, split by its rules.
bool runOnceAsSignedInUser(const QString &program, const QString &parameters, QString *error);

} // namespace updaterrun
