/*
 * Runs a program in one of two ways chosen by request.wait: handed to spawnDetached and left
 * alone, or run as a QProcess child that blocks the caller until it ends.
 */
#include "ShellProgramStart.h"

#include "DetachedSpawn.h"
#include "WindowsCommandLine.h"

#include <QFileInfo>
#include <QProcess>

namespace updaterrun {

ShellStartResult shellStart(const ShellStartRequest &request)
{
    ShellStartResult result;
    if (request.file.isEmpty() || !QFileInfo(request.file).isFile()) {
        result.error = QStringLiteral("no such program: %1").arg(request.file);
        return result;
    }
    const QStringList arguments = splitWindowsCommandLine(request.parameters);
    if (!request.wait) {
        result.ok = spawnDetached(request.file, arguments, request.directory, SpawnIdentity(), &result.error);
        return result;
    }
    QProcess process;
    process.setProgram(request.file);
    process.setArguments(arguments);
    process.setWorkingDirectory(request.directory);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    // The -1 lifts QProcess's default 30-second limit from both waits; with it, a long-running
    // program would be reported as failed.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) {
        result.error = process.errorString();
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        result.error = QStringLiteral("the program crashed");
        return result;
    }
    // Only a normal end gets this far. Exit code 3 gives exitCodeRead true, exitCode 3, ok false
    // and the error "exit code 3".
    result.exitCodeRead = true;
    result.exitCode = process.exitCode();
    result.ok = result.exitCode == 0;
    if (!result.ok)
        result.error = QStringLiteral("exit code %1").arg(result.exitCode);
    return result;
}

} // namespace updaterrun
