/*
 * Makes the settings folder and then the settings file private to their owner. The folder comes
 * first, so a new file is created inside a folder already closed to others. A failure in either
 * step stops the work.
 */
#include "PrivateSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The parent (~/.config) is the user's; only the store's own folder is
    // created here with its final mode.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // EEXIST is also reported for a file or a link of that name, so the lstat below, which does
    // not follow links, checks for a real folder.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // The mask includes the setuid, setgid and sticky bits, so 02700 is reset just as 0755 is.
    return (info.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

bool makePrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its contents; O_NOFOLLOW makes a symbolic link fail.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The mode given to open applies only to a new file, so an existing one is tightened here.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool makeSettingsStorePrivate(const QString &settingsFile)
{
    const QString folder = QFileInfo(settingsFile).absolutePath();
    if (!makePrivateFolder(folder)) {
        qWarning() << "settings store: cannot make the folder private:" << folder << std::strerror(errno);
        return false;
    }
    if (!makePrivateFile(settingsFile)) {
        qWarning() << "settings store: cannot make the file private:" << settingsFile << std::strerror(errno);
        return false;
    }
    return true;
}
