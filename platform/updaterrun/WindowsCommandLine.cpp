/*
 * Splits a command line into arguments in a single pass. Two flags carry the state between
 * characters: quoted decides whether blanks separate, and inArgument whether there is an argument
 * to emit.
 */
#include "WindowsCommandLine.h"

namespace updaterrun {

QStringList splitWindowsCommandLine(const QString &commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    int i = 0;
    const int n = commandLine.size();
    while (i < n) {
        const QChar c = commandLine.at(i);
        if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
                        || c == QLatin1Char('\r'))) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set before the character is examined, so a bare pair of quotes still yields an empty
        // argument.
        inArgument = true;
        if (c == QLatin1Char('\\')) {
            int backslashes = 0;
            while (i < n && commandLine.at(i) == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            // Backslashes are special only before a quote: three and a quote give one backslash
            // and a literal quote, two give one backslash and a quoting toggle.
            if (i < n && commandLine.at(i) == QLatin1Char('"')) {
                current += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1) {
                    current += QLatin1Char('"');
                    ++i;
                }
                // an even count leaves the quote to toggle quoting below
            } else {
                current += QString(backslashes, QLatin1Char('\\'));
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The text "a""b" becomes a"b, with quoting still on after the doubled quote.
            if (quoted && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"'); // "" inside quotes
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // The end of the text also ends an unclosed quote, keeping its argument.
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace updaterrun
