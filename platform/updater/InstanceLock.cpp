#include "InstanceLock.h"

#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
int g_lockFd = -1;
bool g_exitHandlerInstalled = false;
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
    // O_NOFOLLOW: a link planted in the shared folder is never followed.
    // O_CLOEXEC: a restarted caller must not inherit and keep the lock.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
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
