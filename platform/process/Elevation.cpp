#include "Elevation.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool callerCanWrite(const QString &folder)
{
    // The effective user decides, as it does for the file operations.
    return faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool needsElevation(const QStringList &folders)
{
    if (geteuid() == 0)
        return false;
    for (const QString &folder : folders)
        if (!folder.isEmpty() && !callerCanWrite(folder))
            return true;
    return false;
}

QString usableElevationProgram(const QString &configured, QString *problem)
{
    // Only an absolute path: a name would be looked up in PATH, which the
    // user controls.
    const QFileInfo info(configured);
    if (configured.isEmpty() || info.isRelative()) {
        *problem = QStringLiteral("the elevation program \"%1\" is not an absolute path").arg(configured);
        return QString();
    }
    if (!info.isFile() || !info.isExecutable()) {
        *problem = QStringLiteral("the elevation program %1 is not an executable file").arg(configured);
        return QString();
    }
    return info.absoluteFilePath();
}

QStringList elevationArguments(const QString &program, const QStringList &arguments)
{
    // pkexec reads its own options only before the program, so arguments
    // that look like options reach the program as they are.
    return QStringList{QFileInfo(program).absoluteFilePath()} + arguments;
}

} // namespace platform
