#pragma once
// The quoting rules of freedesktop.org desktop entries, which stand in for
// the Windows command line of a URL scheme's open command.

#include <QString>

namespace platform {

// One argument of an Exec key as every launcher reads it: as it stands when
// it holds none of the characters that must be quoted (blank, tab, line
// feed, '"', '\'', '\\', '>', '<', '~', '|', '&', ';', '$', '*', '?', '#',
// '(', ')', '`'), else quoteExecArgument(); '%' is doubled either way. Some
// launchers (xdg-open without a desktop environment) take the first word of
// the key as it stands and undo no quotes.
QString execArgument(const QString &argument);

// One argument of an Exec key, always in double quotes: '"', '`', '$' and
// '\' get a backslash, '%' is doubled. The result still needs
// escapeDesktopString() to become the key's value.
QString quoteExecArgument(const QString &argument);

// The string escapes of a desktop-entry value: '\' as "\\", line feed,
// carriage return and tab as "\n", "\r" and "\t". A leading blank is kept
// as "\s".
QString escapeDesktopString(const QString &text);

} // namespace platform
