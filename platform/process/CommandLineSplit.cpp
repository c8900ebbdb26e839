#include "ShellExecute.h"

namespace platform {

QStringList splitCommandLine(const QString &commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false; // something (even "") has started an argument
    bool quoted = false;
    int i = 0;
    const int n = commandLine.size();
    while (i < n) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('\\')) {
            int backslashes = 0;
            while (i < n && commandLine.at(i) == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            inArgument = true;
            if (i < n && commandLine.at(i) == QLatin1Char('"')) {
                current += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1) {
                    current += QLatin1Char('"');
                    ++i;
                }
                // An even run leaves the quote to toggle quoting below.
            } else {
                current += QString(backslashes, QLatin1Char('\\'));
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inArgument = true;
            // Inside quotes, "" is a literal quote (the runtime's rule since 2008).
            if (quoted && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && c.isSpace()) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace platform
