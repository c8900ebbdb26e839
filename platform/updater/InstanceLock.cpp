#include "InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int g_lockFd = -1;
bool g_exitHandlerInstalled = false;

// Opens the lock file, creating it when missing. O_NOFOLLOW: a link planted
// in the shared folder is never followed; O_CLOEXEC: a restarted caller must
// not inherit and keep the lock. An existing file is opened without O_CREAT,
// which the kernel refuses for files of other users in a sticky folder.
// Anything but a regular file is refused.
int openLockFile(const QByteArray &path)
{
    // Read-only: flock needs no write access. O_NONBLOCK: a FIFO planted
    // there must not block the open.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0644);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.constData(), flags);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}

QString instanceLockFolder()
{
    // A fixed folder rather than a per-user temporary folder: the lock must
    // hold across users and sessions, as the updater may run as root.
    return QStringLiteral("/tmp");
}

void releaseSingleInstance()
{
    if (g_lockFd >= 0) {
        ::close(g_lockFd); // closing the only descriptor releases the flock
        g_lockFd = -1;
    }
}

bool acquireSingleInstance(const QString &installId)
{
    if (installId.isEmpty() || g_lockFd >= 0)
        return false;
    const QString path = instanceLockFolder() + QStringLiteral("/Tarvexio_Updater_") + installId
        + QStringLiteral(".lock");
    const int fd = openLockFile(QFile::encodeName(path));
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lockFd = fd;
    if (!g_exitHandlerInstalled) {
        g_exitHandlerInstalled = true;
        std::atexit(releaseSingleInstance);
    }
    return true;
}
