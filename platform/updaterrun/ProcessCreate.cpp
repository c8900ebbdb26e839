/*
 * Turns one command-line text into a detached start through spawnDetached.
 */
#include "ProcessCreate.h"

#include "CommandLine.h"
#include "DetachedSpawn.h"

namespace updaterrun {

bool createProcess(const QString &applicationName, const QString &commandLine, const QString &currentDirectory,
                   QString *error)
{
    QStringList argv = platform::splitCommandLine(commandLine);
    // takeFirst also shortens argv to the real arguments; an empty line has nothing to take, so
    // applicationName serves as argv[0].
    const QString argv0 = argv.isEmpty() ? applicationName : argv.takeFirst();
    return platform::spawnDetached(applicationName, argv, currentDirectory, platform::SpawnIdentity(), error, argv0);
}

} // namespace updaterrun
