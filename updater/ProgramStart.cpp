#include "ProgramStart.h"

#include "ImplementationConfig.h"
#include "ProcessCreate.h"
#include "ProcessElevation.h"
#include "ShellExecute.h"
#include "UnelevatedTask.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

bool shellExecuteProgram(const QString &program, const QString &parameters, bool wait, bool elevated,
                         int *exitCode)
{
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    platform::ShellExecuteRequest request;
    request.program = QDir::toNativeSeparators(info.absoluteFilePath());
    request.arguments = platform::splitCommandLine(parameters);
    request.workingDirectory = QDir::toNativeSeparators(info.absolutePath());
    request.wait = wait;
    // A root updater starts it with its own rights; one without root through
    // the elevation program, when it lacks the rights the folder needs.
    request.elevated = elevated;
    request.elevationProgram =
        ImplementationConfig::instance().value(QString::fromLatin1(ImplementationConfig::ElevationProgram));
    const platform::ShellExecuteResult result = platform::shellExecute(request);
    if (!wait)
        return result.started;
    if (result.finished && exitCode)
        *exitCode = result.exitCode;
    // A post-update program that ends with an error has not done its work.
    return result.finished && result.exitCode == 0;
}

bool startUnelevated(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    const QString parameters = joinArguments(arguments);
    switch (updaterrun::processElevation()) {
    case updaterrun::Elevation::Elevated:
        return runViaScheduledTask(program, parameters);
    case updaterrun::Elevation::Limited:
        return shellExecuteProgram(program, parameters, false, false, nullptr);
    // With the rights unknown, neither route is certain to give the user's rights, so nothing is
    // started.
    case updaterrun::Elevation::Unknown:
        break;
    }
    return false;
}

bool runViaScheduledTask(const QString &program, const QString &parameters)
{
    QString error;
    const bool started = updaterrun::runOnceAsSignedInUser(
        QDir::toNativeSeparators(QFileInfo(program).absoluteFilePath()), parameters, &error);
    if (!started)
        qWarning().noquote() << error;
    return started;
}

bool startWithCurrentRights(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    const QString application = QDir::toNativeSeparators(info.absoluteFilePath());
    QString error;
    // The path is joined as a list item of its own, so a folder name with blanks stays one
    // argument.
    const bool started = updaterrun::createProcess(application, joinArguments(QStringList(application) + arguments),
                                                   QDir::toNativeSeparators(info.absolutePath()), &error);
    if (!started)
        qWarning().noquote() << error;
    return started;
}
