#include "ClientSpawn.h"

#include "DetachedFork.h"
#include "DetachedSpawn.h"

#include <cerrno>
#include <cstring>
#include <linux/close_range.h>
#include <sys/socket.h>
#include <unistd.h>

namespace uploadclient {

int spawnClient(const QString &program, const QStringList &arguments, QString *error)
{
    // A socket rather than a pipe: writing to a client that is gone then
    // fails with EPIPE instead of raising SIGPIPE.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const bool started =
        platform::spawnDetached(program, arguments, QString(), platform::SpawnIdentity(), error, QString(), ends[1]);
    ::close(ends[1]);
    if (!started) {
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

void releaseClientInput(int fd, const QByteArray &rest)
{
    if (fd < 0)
        return;
    if (!rest.isEmpty()) {
        const char *data = rest.constData();
        const size_t size = size_t(rest.size());
        // The helper keeps only this socket, so other clients still see the
        // end of their input when their hosts let them go.
        platform::runDetached([=] {
            if (dup2(fd, 0) < 0)
                return;
            ::close_range(1, ~0U, 0);
            size_t written = 0;
            while (written < size) {
                const ssize_t n = send(0, data + written, size - written, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                written += size_t(n);
            }
            _exit(0);
        });
    }
    ::close(fd);
}

} // namespace uploadclient
