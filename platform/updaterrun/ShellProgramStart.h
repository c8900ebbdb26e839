#pragma once
// Stands in for ShellExecuteExW with its process wait and exit code.

#include <QString>

namespace updaterrun {

struct ShellStartRequest {
    QString file;        // absolute path of the program
    QString parameters;  // one Windows command-line text, split by its rules
    QString directory;   // working folder of the program
    // "runas" or "open". There is no elevation prompt on this platform: an
    // elevated caller's program gets the caller's rights either way.
    QString verb = QStringLiteral("open");
    bool wait = false;   // wait for the end without a time limit
};

struct ShellStartResult {
    bool ok = false;        // started (and, when waited for, ended normally)
    bool exitCodeRead = false;
    int exitCode = 0;
    QString error;
};

// Not waiting: the program is started detached. Waiting: the program must
// end by itself; a crash counts as a failure, and so does a non-zero exit
// code (its code is still reported).
ShellStartResult shellStart(const ShellStartRequest &request);

} // namespace updaterrun
