#include "SharedUtilities.h"

#include "CommandLine.h"
#include "ImplementationConfig.h"
#include "ShellExecute.h"

#include <QtDebug>

// The program gets raised rights through the installation's elevation
// program when the caller lacks them; the caller neither waits nor learns
// whether the user accepted the prompt.
bool runElevated(const QString &program, const QString &arguments)
{
    platform::ShellExecuteRequest request;
    request.program = program;
    request.arguments = platform::splitCommandLine(arguments);
    request.elevated = true;
    request.elevationProgram =
        ImplementationConfig::instance().value(QString::fromLatin1(ImplementationConfig::ElevationProgram));
    const platform::ShellExecuteResult result = platform::shellExecute(request);
    if (!result.started)
        qWarning().noquote() << "runElevated:" << program << "not started:" << result.errorString;
    return result.started;
}

bool startElevated(const QString &program, const QStringList &arguments)
{
    return runElevated(program, platform::joinArguments(arguments));
}
