#include "ProgramStart.h"

#include "ProcessCreate.h"
#include "ProcessElevation.h"
#include "ShellProgramStart.h"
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
    updaterrun::ShellStartRequest request;
    request.file = QDir::toNativeSeparators(info.absoluteFilePath());
    request.parameters = parameters;
    request.directory = QDir::toNativeSeparators(info.absolutePath());
    request.verb = elevated ? QStringLiteral("runas") : QStringLiteral("open");
    request.wait = wait;
    const updaterrun::ShellStartResult result = updaterrun::shellStart(request);
    if (wait && result.exitCodeRead && exitCode)
        *exitCode = result.exitCode;
    return result.ok;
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
    const bool started = updaterrun::createProcess(application, joinArguments(QStringList(application) + arguments),
                                                   QDir::toNativeSeparators(info.absolutePath()), &error);
    if (!started)
        qWarning().noquote() << error;
    return started;
}
