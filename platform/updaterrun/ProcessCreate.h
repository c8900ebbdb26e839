#pragma once
// Stands in for CreateProcessW: an application path, one command line
// (split by the Windows rules into argv, its first part becoming argv[0]),
// a current folder, no inherited handles and the caller's environment and
// rights. The process is not waited for.

#include <QString>

namespace updaterrun {

bool createProcess(const QString &applicationName, const QString &commandLine, const QString &currentDirectory,
                   QString *error);

} // namespace updaterrun
