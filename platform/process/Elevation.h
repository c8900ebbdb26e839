#pragma once
// Stands in for the shell's elevation verb ("runas"): on this platform the
// elevation prompt is polkit's pkexec (or whatever program the installation
// names), always given by absolute path and handed the program's absolute
// path and its arguments one by one, never through a shell.

#include <QString>
#include <QStringList>

namespace platform {

// Whether the caller may create and replace files in `folder`.
bool callerCanWrite(const QString &folder);

// A start needs rights the caller lacks when the caller is not root and
// cannot write one of `folders` (the program's own folder, the caller's
// installation).
bool needsElevation(const QStringList &folders);

// The configured elevation program when it is an absolute path to an
// executable file; otherwise empty, with the reason in `*problem`.
QString usableElevationProgram(const QString &configured, QString *problem);

// What the elevation program is given: the program's absolute path, then
// each argument unchanged.
QStringList elevationArguments(const QString &program, const QStringList &arguments);

} // namespace platform
