#pragma once
// Stands in for the C runtime's split of a Windows command line into argv.

#include <QString>
#include <QStringList>

namespace updaterrun {

// White space separates arguments outside double quotes; 2n backslashes
// before a double quote give n backslashes and the quote opens or closes
// quoting; 2n+1 give n backslashes and a literal quote; "" inside quotes is
// a literal quote; other backslashes are literal; "" alone is an empty
// argument.
QStringList splitWindowsCommandLine(const QString &commandLine);

} // namespace updaterrun
