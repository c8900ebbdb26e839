#pragma once
// Stands in for the Windows shell's program start (ShellExecuteExW with its
// wait and exit code): starts a program by its absolute path with an argument
// list through QProcess, never through a shell.

#include "CommandLine.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

struct ShellExecuteRequest {
    // Absolute path of the program, or a path relative to workingDirectory.
    // Either slash separates folders, as on Windows.
    QString program;
    QStringList arguments;
    // Folder the program starts in; empty: the program's own folder.
    QString workingDirectory;
    // "open" or "runas". Elevation is not performed on this platform; a
    // "runas" request is logged and the program starts with the caller's rights.
    QString verb = QStringLiteral("open");
    // Wait for the program to end and read its exit code.
    bool wait = false;
    // Upper bound of the wait in milliseconds; -1 waits without a limit.
    int waitTimeoutMs = -1;
};

struct ShellExecuteResult {
    bool started = false;   // the program was found and started
    qint64 pid = 0;         // its process id, when started
    bool finished = false;  // waited for: it ended by itself (no crash, no time-out)
    int exitCode = 0;       // waited for and finished: its exit code
    QString errorString;    // why it did not start or did not finish
};

// Starts the program as the request says; reports what happened.
ShellExecuteResult shellExecute(const ShellExecuteRequest &request);

// The Windows version the program believes it runs on. This platform answers
// Windows NT 10.0; tests may change the answer.
struct SystemVersion {
    bool windowsNt = true;
    int majorVersion = 10;
};
SystemVersion systemVersion();
void setSystemVersion(const SystemVersion &version);

// Tests may watch every request; when `intercept` returns true the program is
// not started and the returned result is what the intercept filled in.
using ShellExecuteInterceptor =
    std::function<bool(const ShellExecuteRequest &request, ShellExecuteResult &result)>;
void setShellExecuteInterceptor(ShellExecuteInterceptor intercept);

} // namespace platform
