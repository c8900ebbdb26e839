#include "ClientSpawn.h"

#include <QFile>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace uploadclient {
namespace {

// Forks twice and runs `work` in the grandchild, which belongs to no one
// (init reaps it). The intermediate child ends at once; waiting for it is
// immediate. Only async-signal-safe calls may run inside `work`.
template <typename Work>
bool runDetached(Work work)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        work();
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

int spawnClient(const QString &program, const QStringList &arguments, QString *error)
{
    // Everything the grandchild needs is made before fork().
    const QByteArray path = QFile::encodeName(program);
    QVector<QByteArray> argumentStore{path};
    for (const QString &argument : arguments)
        argumentStore << argument.toUtf8();
    QVector<char *> argv;
    for (QByteArray &argument : argumentStore)
        argv << argument.data();
    argv << nullptr;
    char *const *argvData = argv.constData();

    // A socket rather than a pipe: writing to a client that is gone then
    // fails with EPIPE instead of raising SIGPIPE.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = errnoText(errno);
        return -1;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errnoText(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    const int input = ends[1];
    const int reportEnd = report[1];
    const bool forked = runDetached([&] {
        // Only the standard three pass on; the report pipe closes on exec.
        if (dup2(input, 0) < 0) {
            const int failure = errno;
            (void)!write(reportEnd, &failure, sizeof failure);
            return;
        }
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execv(argvData[0], argvData);
        const int failure = errno;
        (void)!write(reportEnd, &failure, sizeof failure);
    });
    ::close(ends[1]);
    ::close(report[1]);

    // The pipe closes when the program image runs (close-on-exec), or
    // carries the reason why it could not.
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (!forked || got == ssize_t(sizeof failure)) {
        *error = forked ? errnoText(failure) : QStringLiteral("cannot start a process");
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
        runDetached([=] {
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
