#include "ProgramStart.h"

#include "ProcessCreate.h"
#include "ProcessElevation.h"
#include "ShellProgramStart.h"
#include "UnelevatedTask.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString quoteArgument(const QString &argument)
{
    const bool needsQuotes = argument.isEmpty()
        || std::any_of(argument.begin(), argument.end(),
                       [](QChar c) { return c.isSpace() || c == QLatin1Char('"'); });
    if (!needsQuotes)
        return argument;
    QString quoted(QLatin1Char('"'));
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            quoted += QString(backslashes, QLatin1Char('\\'));
        quoted += c;
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString joinArguments(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quoteArgument(argument);
    return quoted.join(QLatin1Char(' '));
}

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
