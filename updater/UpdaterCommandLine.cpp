/*
 * Turns the first argument, in any letter case, into a mode and keeps the arguments after it for
 * "/WEB" only.
 */
#include "UpdaterCommandLine.h"

UpdaterCommandLine parseUpdaterCommandLine(const QStringList &arguments)
{
    UpdaterCommandLine result;
    // value(0) gives an empty string for an empty list, so a start without arguments keeps mode 0.
    const QString first = arguments.value(0);
    if (first.compare(QLatin1String("/WEB"), Qt::CaseInsensitive) == 0) {
        result.mode = 2;
        result.forwardedArguments = arguments.mid(1);
    } else if (first.compare(QLatin1String("/APP"), Qt::CaseInsensitive) == 0) {
        result.mode = 1;
    }
    return result;
}
