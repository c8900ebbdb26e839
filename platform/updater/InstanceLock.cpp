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
QByteArray g_lockPath;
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

// True when `path` still names the file open on `fd`: a releasing holder
// may have removed it between our open and our lock.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}
} // namespace

QString instanceLockFolder()
{
    // A fixed folder rather than a per-user temporary folder: the lock must
    // hold across users and sessions, as the updater may run as root.
    return QStringLiteral("/tmp");
}

void releaseSingleInstance()
{
    if (g_lockFd >= 0) {
        // Like a named mutex, the lock file goes with its holder. It is
        // removed while still locked; a process that opened it meanwhile
        // finds it no longer named and opens the path afresh.
        if (stillNamed(g_lockFd, g_lockPath))
            ::unlink(g_lockPath.constData());
        ::close(g_lockFd); // closing the only descriptor releases the flock
        g_lockFd = -1;
        g_lockPath.clear();
    }
}

bool acquireSingleInstance(const QString &installId)
{
    if (installId.isEmpty() || g_lockFd >= 0)
        return false;
    const QString path = instanceLockFolder() + QStringLiteral("/Tarvexio_Updater_") + installId
        + QStringLiteral(".lock");
    const QByteArray encoded = QFile::encodeName(path);
    int fd = -1;
    // A few rounds at most: each retry means a holder released the lock
    // and removed its file just between our open and our lock.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        const int candidate = openLockFile(encoded);
        if (candidate < 0)
            return false;
        if (::flock(candidate, LOCK_EX | LOCK_NB) != 0) {
            ::close(candidate);
            return false;
        }
        if (stillNamed(candidate, encoded))
            fd = candidate;
        else
            ::close(candidate);
    }
    if (fd < 0)
        return false;
    g_lockFd = fd;
    g_lockPath = encoded;
    if (!g_exitHandlerInstalled) {
        g_exitHandlerInstalled = true;
        std::atexit(releaseSingleInstance);
    }
    return true;
}
