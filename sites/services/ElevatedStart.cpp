#include "SharedUtilities.h"

#include "ShellExecute.h"

#include <QtDebug>

bool runElevated(const QString &program, const QString &arguments)
{
    const platform::SystemVersion version = platform::systemVersion();
    platform::ShellExecuteRequest request;
    request.verb = version.windowsNt && version.majorVersion >= 6 ? QStringLiteral("runas")
                                                                  : QStringLiteral("open");
    request.program = program;
    request.arguments = platform::splitCommandLine(arguments);
    const platform::ShellExecuteResult result = platform::shellExecute(request);
    if (!result.started)
        qWarning().noquote() << "runElevated:" << program << "not started:" << result.errorString;
    return result.started;
}

bool startElevated(const QString &program, const QStringList &arguments)
{
    return runElevated(program, platform::joinArguments(arguments));
}
