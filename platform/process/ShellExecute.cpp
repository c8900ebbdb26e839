#include "ShellExecute.h"

#include "DetachedSpawn.h"
#include "Elevation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QtDebug>

#include <linux/close_range.h>
#include <unistd.h>

namespace platform {
namespace {

// Guards interceptor and is held only while it is copied or replaced, so a running interceptor can
// call back into this code without a deadlock.
QMutex stateMutex;
ShellExecuteInterceptor interceptor;

QFileInfo programInfo(const QString &program, const QString &workingDirectory)
{
    const QFileInfo info(program);
    return info.isRelative() && !workingDirectory.isEmpty() ? QFileInfo(QDir(workingDirectory), program) : info;
}

// With working directory /opt/app, "bin\tool" gives /opt/app/bin\tool when a file of that name
// exists, otherwise /opt/app/bin/tool. The second path is returned without a check, so the caller
// must test it.
QString resolveProgram(const ShellExecuteRequest &request)
{
    // The path as given first: "\" is a character of file names here.
    const QFileInfo given = programInfo(request.program, request.workingDirectory);
    if (given.exists())
        return given.absoluteFilePath();
    // Windows accepts both slashes; a path built with "\" must still resolve.
    QString program = request.program;
    program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return programInfo(program, request.workingDirectory).absoluteFilePath();
}

// QProcess hands the program every descriptor that is not marked
// close-on-exec; like the detached start, the waited-for program gets only
// the standard three. Runs in the child between fork and exec, where only
// async-signal-safe calls are allowed.
class ProcessWithoutInheritance : public QProcess {
protected:
    void setupChildProcess() override { ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); }
};

ShellExecuteResult startAndWait(const QString &program, const QStringList &arguments, const QString &folder,
                                const ShellExecuteRequest &request)
{
    ShellExecuteResult result;
    ProcessWithoutInheritance process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorString = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(request.waitTimeoutMs)) {
        result.errorString = QStringLiteral("%1 did not end within %2 ms")
                                 .arg(program).arg(request.waitTimeoutMs);
        process.kill();
        process.waitForFinished(-1);
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        result.errorString = QStringLiteral("%1 crashed").arg(program);
        return result;
    }
    result.finished = true;
    result.exitCode = process.exitCode();
    return result;
}

// Whether an elevated start goes through the elevation program (stored in
// `*elevationProgram`); a missing one means a direct start.
bool elevationWanted(const QString &programFolder, const QString &configured, QString *elevationProgram)
{
    const QString callerFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!needsElevation({programFolder, callerFolder}))
        return false;
    QString problem;
    const QString usable = usableElevationProgram(configured, &problem);
    if (usable.isEmpty()) {
        qWarning().noquote() << "elevated start:" << problem << "- starting the program directly";
        return false;
    }
    *elevationProgram = usable;
    return true;
}

} // namespace

ShellExecuteResult shellExecute(const ShellExecuteRequest &request)
{
    ShellExecuteInterceptor intercept;
    {
        QMutexLocker lock(&stateMutex);
        intercept = interceptor;
    }
    ShellExecuteResult result;
    if (intercept && intercept(request, result))
        return result;

    if (request.program.isEmpty()) {
        result.errorString = QStringLiteral("no program given");
        return result;
    }
    const QString program = resolveProgram(request);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        result.errorString = QStringLiteral("%1 is not an executable file").arg(program);
        qWarning().noquote() << "shell start:" << result.errorString;
        return result;
    }
    const QString folder =
        request.workingDirectory.isEmpty() ? info.absolutePath() : request.workingDirectory;
    QString started = program;
    QStringList arguments = request.arguments;
    const bool elevate = request.elevated && elevationWanted(info.absolutePath(), request.elevationProgram, &started);
    if (elevate)
        arguments = elevationArguments(program, request.arguments);
    if (request.wait)
        return startAndWait(started, arguments, folder, request);

    const bool spawned = elevate ? spawnDetachedWithParent(started, arguments, folder, &result.errorString)
                                 : spawnDetached(started, arguments, folder, SpawnIdentity(), &result.errorString);
    if (!spawned) {
        qWarning().noquote() << "shell start:" << program << "could not be started:" << result.errorString;
        return result;
    }
    result.started = true;
    return result;
}

void setShellExecuteInterceptor(ShellExecuteInterceptor intercept)
{
    QMutexLocker lock(&stateMutex);
    interceptor = std::move(intercept);
}

} // namespace platform
