#pragma once
// Stands in for the Microsoft C runtime's command-line rules: quoting an
// argument list into one Windows command-line text and splitting it back.

#include <QString>
#include <QStringList>

namespace platform {

// Windows command-line quoting of one argument, so that the started
// program's argument parser gets it back unchanged. Arguments without white
// space or double quotes stay as they are.
QString quoteArgument(const QString &argument);

// Each argument quoted, joined by single blanks; empty for no arguments.
QString joinArguments(const QStringList &arguments);

// Splits a Windows command-line text into its arguments, the inverse of
// `joinArguments`: blanks, tabs and line breaks separate arguments outside
// double quotes; 2n backslashes before a double quote give n backslashes and
// the quote opens or closes quoting; 2n+1 give n backslashes and a literal
// quote; "" inside quotes is a literal quote; other backslashes are literal;
// "" alone is an empty argument.
QStringList splitCommandLine(const QString &commandLine);

} // namespace platform
