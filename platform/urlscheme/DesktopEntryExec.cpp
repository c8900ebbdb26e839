#include "DesktopEntryExec.h"

#include <algorithm>

namespace platform {
namespace {

// The characters that make an Exec argument need double quotes (and a
// carriage return, which no launcher should see unquoted either).
bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

QString execArgument(const QString &argument)
{
    if (!argument.isEmpty() && std::none_of(argument.begin(), argument.end(), isReservedInExec)) {
        QString plain = argument;
        return plain.replace(QLatin1Char('%'), QLatin1String("%%"));
    }
    return quoteExecArgument(argument);
}

QString quoteExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // A backslash is doubled here and again by escapeDesktopString(), so one in a path ends up
        // as four in the file.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%'); // "%%" is a literal percent sign, not a field code
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString escapeDesktopString(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Only a blank at index 0 needs "\s", since readers skip blanks after the equals sign.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QLatin1String("\\s");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace platform
