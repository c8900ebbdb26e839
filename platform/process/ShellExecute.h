#pragma once
// Stands in for the Windows shell's program start (ShellExecuteExW, with its
// process wait and exit code), for the site services and the updater: starts
// a program by its path with an argument list, never through a shell. The
// elevation verb becomes the elevation program (see Elevation.h).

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
    // Wait for the program to end and read its exit code.
    bool wait = false;
    // Upper bound of the wait in milliseconds; -1 waits without a limit.
    int waitTimeoutMs = -1;
    // Start with raised rights when the caller lacks them (not root, and the
    // program's folder or the caller's own folder is not writable by it):
    // through `elevationProgram`, an absolute path. When that program is
    // unusable the start is direct, with a warning in the log.
    bool elevated = false;
    QString elevationProgram;
};

struct ShellExecuteResult {
    bool started = false;   // the program was found and its image executed
    bool finished = false;  // waited for: it ended by itself (no crash, no time-out)
    int exitCode = 0;       // waited for and finished: its exit code
    QString errorString;    // why it did not start or did not finish
};

// Starts the program as the request says; reports what happened. Not
// waiting, the program is detached from the caller. Either way it inherits
// none of the caller's descriptors beyond the standard three.
ShellExecuteResult shellExecute(const ShellExecuteRequest &request);

// Tests may watch every request; when `intercept` returns true the program is
// not started and the returned result is what the intercept filled in.
using ShellExecuteInterceptor =
    std::function<bool(const ShellExecuteRequest &request, ShellExecuteResult &result)>;
void setShellExecuteInterceptor(ShellExecuteInterceptor intercept);

} // namespace platform
