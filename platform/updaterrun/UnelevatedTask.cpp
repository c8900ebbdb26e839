/*
 * Starts a program detached, switching from root to the user behind sudo or pkexec when one is
 * found; the answer of signedInUser decides whether the spawn changes user.
 */
#include "UnelevatedTask.h"

#include "CommandLine.h"
#include "DetachedSpawn.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace updaterrun {
namespace {

// Zero is refused like a non-number, so root never counts as the signed-in user; an unset variable
// reads as empty and fails in toUInt.
bool uidFromEnvironment(const char *name, uid_t *uid)
{
    bool ok = false;
    const uint value = qEnvironmentVariable(name).toUInt(&ok);
    if (!ok || value == 0)
        return false;
    *uid = uid_t(value);
    return true;
}

} // namespace

bool signedInUser(uid_t *uid, gid_t *gid)
{
    if (geteuid() != 0)
        return false;
    uid_t found = 0;
    // Set by sudo and pkexec themselves; using them can only lower the rights.
    if (!uidFromEnvironment("SUDO_UID", &found) && !uidFromEnvironment("PKEXEC_UID", &found))
        return false;
    // The primary group comes from the passwd entry, so an id without one is refused before either
    // output is written.
    const struct passwd *pw = getpwuid(found);
    if (!pw)
        return false;
    *uid = found;
    *gid = pw->pw_gid;
    return true;
}

bool runOnceAsSignedInUser(const QString &program, const QString &parameters, QString *error)
{
    platform::SpawnIdentity identity;
    identity.switchUser = signedInUser(&identity.uid, &identity.gid);
    const QFileInfo info(program);
    return platform::spawnDetached(info.absoluteFilePath(), platform::splitCommandLine(parameters), info.absolutePath(),
                         identity, error);
}

} // namespace updaterrun
