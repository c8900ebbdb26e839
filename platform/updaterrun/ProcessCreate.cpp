#include "ProcessCreate.h"

#include "DetachedSpawn.h"
#include "WindowsCommandLine.h"

namespace updaterrun {

bool createProcess(const QString &applicationName, const QString &commandLine, const QString &currentDirectory,
                   QString *error)
{
    QStringList argv = splitWindowsCommandLine(commandLine);
    const QString argv0 = argv.isEmpty() ? applicationName : argv.takeFirst();
    return spawnDetached(applicationName, argv, currentDirectory, SpawnIdentity(), error, argv0);
}

} // namespace updaterrun
