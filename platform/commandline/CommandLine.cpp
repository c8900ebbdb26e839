/*
 * Turns an argument list into one command-line text and splits such a text back into arguments.
 * Both directions rest on the same rule: backslashes are special only in a run that ends at a
 * double quote. The quoting side therefore doubles such runs and the splitting side halves them,
 * so a change to one needs the matching change in the other.
 */
#include "CommandLine.h"

#include <algorithm>

namespace platform {

QString quoteArgument(const QString &argument)
{
    // An empty argument needs quotes, or it would vanish between the blanks when the text is
    // split.
    const bool needsQuotes = argument.isEmpty()
        || std::any_of(argument.begin(), argument.end(),
                       [](QChar c) { return c.isSpace() || c == QLatin1Char('"'); });
    if (!needsQuotes)
        return argument;

    QString quoted(QLatin1Char('"'));
    // Backslashes are held back until the next character shows whether they must be doubled.
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two stand for the backslash and the third
        // makes the quote literal.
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
    quoted.reserve(arguments.size());
    for (const QString &argument : arguments)
        quoted << quoteArgument(argument);
    return quoted.join(QLatin1Char(' '));
}

// Narrower than the isSpace test in quoteArgument; quoting more than needed does no harm when
// splitting.
static bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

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
        // Inside quotes a separator falls through and is added to the argument like other
        // characters.
        if (!quoted && isSeparator(c)) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('\\')) {
            int backslashes = 0;
            while (i < n && commandLine.at(i) == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            // Three backslashes and a quote give one backslash and a literal quote; two give one
            // backslash and leave the quote for the next round.
            if (i < n && commandLine.at(i) == QLatin1Char('"')) {
                current += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1) {
                    current += QLatin1Char('"');
                    ++i;
                }
                // An even run leaves the quote to open or close quoting below.
            } else {
                current += QString(backslashes, QLatin1Char('\\'));
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Inside quotes, "" is a literal quote (the runtime's rule since 2008).
            if (quoted && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                i += 2;
                continue;
            }
            // A quote does not end the argument, so a"b c"d yields the single argument ab cd.
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // The last argument has no separator after it; text after an unclosed quote is also kept here.
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace platform
