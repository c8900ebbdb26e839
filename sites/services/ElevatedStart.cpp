#include "SharedUtilities.h"

#include "ShellExecute.h"

#include <QtDebug>

#include <algorithm>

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
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &argument : arguments)
        quoted << quoteArgument(argument);
    return runElevated(program, quoted.join(QLatin1Char(' ')));
}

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
