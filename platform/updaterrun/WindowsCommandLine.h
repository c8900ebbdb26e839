#pragma once
// The updater's name for the C runtime's split of a Windows command line
// into argv; the rule itself lives with the quoting in CommandLine.h.

#include "CommandLine.h"

namespace updaterrun {

inline QStringList splitWindowsCommandLine(const QString &commandLine)
{
    return platform::splitCommandLine(commandLine);
}

} // namespace updaterrun
