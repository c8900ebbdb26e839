#include "SharedUtilities.h"

#include "CommandLine.h"
#include "ShellExecute.h"

#include <QtDebug>

// There is no elevation prompt on this platform: the program starts with the
// caller's rights, which is what an elevated caller's program gets.
bool runElevated(const QString &program, const QString &arguments)
{
    platform::ShellExecuteRequest request;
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
