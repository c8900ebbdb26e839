#include "DetachedSpawn.h"

#include "DetachedFork.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

extern char **environ;

namespace platform {
namespace {

// Everything the child needs is prepared before fork(): between fork() and
// exec() only async-signal-safe calls are made.
struct Prepared {
    QByteArray program;
    QByteArray directory;
    QVector<QByteArray> argumentStore;
    QVector<char *> argv;
    QVector<QByteArray> environmentStore;
    QVector<char *> envp;
    QVector<gid_t> groups;
};

bool prepareIdentity(const SpawnIdentity &identity, Prepared *p, QString *error)
{
    QVector<QByteArray> kept;
    for (char **e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        if (identity.switchUser
            && (entry.startsWith("HOME=") || entry.startsWith("USER=") || entry.startsWith("LOGNAME=")
                || entry.startsWith("SUDO_") || entry.startsWith("PKEXEC_UID=")))
            continue;
        kept << entry;
    }
    if (identity.switchUser) {
        struct passwd pw;
        struct passwd *found = nullptr;
        QByteArray buffer(16384, '\0');
        if (getpwuid_r(identity.uid, &pw, buffer.data(), size_t(buffer.size()), &found) != 0 || !found) {
            *error = QStringLiteral("unknown user id %1").arg(identity.uid);
            return false;
        }
        const QByteArray home(pw.pw_dir);
        const QByteArray name(pw.pw_name);
        kept << "HOME=" + home << "USER=" + name << "LOGNAME=" + name;
        int count = 64;
        p->groups.resize(count);
        while (getgrouplist(pw.pw_name, identity.gid, p->groups.data(), &count) < 0) {
            p->groups.resize(count + 1);
            count = p->groups.size();
        }
        p->groups.resize(count);
    }
    p->environmentStore = kept;
    for (QByteArray &entry : p->environmentStore)
        p->envp << entry.data();
    p->envp << nullptr;
    return true;
}

} // namespace

namespace {

// Prepares the program, forks and reports whether its image ran. With
// `keepParent` the detached process forks the program once more and waits
// for it, so that the program always has its starter as parent.
bool spawn(const QString &program, const QStringList &arguments, const QString &workingDirectory,
           const SpawnIdentity &identity, QString *error, const QString &argv0, int standardInput,
           bool keepParent)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (program.isEmpty()) {
        *error = QStringLiteral("no program");
        return false;
    }
    Prepared p;
    p.program = QFile::encodeName(program);
    p.directory = QFile::encodeName(workingDirectory);
    p.argumentStore << QFile::encodeName(argv0.isEmpty() ? program : argv0);
    for (const QString &argument : arguments)
        p.argumentStore << argument.toUtf8();
    for (QByteArray &argument : p.argumentStore)
        p.argv << argument.data();
    p.argv << nullptr;
    if (!prepareIdentity(identity, &p, error))
        return false;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int reportEnd = report[1];
    int forkError = 0;
    // Runs in the program's own process: only async-signal-safe calls.
    auto execProgram = [&] {
        int failure = 0;
        if (standardInput >= 0 && dup2(standardInput, 0) < 0)
            failure = errno;
        // No descriptor of the caller passes on, as with no handle
        // inheritance: the program gets only the standard three.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (!failure && !p.directory.isEmpty() && chdir(p.directory.constData()) != 0)
            failure = errno;
        if (!failure && identity.switchUser) {
            if (setgroups(size_t(p.groups.size()), p.groups.constData()) != 0 || setgid(identity.gid) != 0
                || setuid(identity.uid) != 0)
                failure = errno;
        }
        if (!failure) {
            execve(p.program.constData(), p.argv.data(), p.envp.data());
            failure = errno;
        }
        (void)!write(reportEnd, &failure, sizeof failure);
    };
    const bool forked = runDetached(
        [&] {
            if (!keepParent) {
                execProgram();
                return;
            }
            // The waiting parent keeps nothing of the caller open (no lock,
            // no socket) but the report pipe, which it hands on.
            if (reportEnd > 3)
                ::close_range(3, unsigned(reportEnd) - 1, 0);
            ::close_range(unsigned(reportEnd) + 1, ~0U, 0);
            const pid_t child = fork();
            if (child == 0) {
                execProgram();
                _exit(127);
            }
            if (child < 0) {
                const int failure = errno;
                (void)!write(reportEnd, &failure, sizeof failure);
                return;
            }
            ::close(reportEnd);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        },
        &forkError);
    ::close(report[1]);

    // The pipe closes when the program image runs (close-on-exec), or
    // carries the reason why it could not.
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (forkError) {
        *error = QString::fromLocal8Bit(std::strerror(forkError));
        return false;
    }
    if (got == ssize_t(sizeof failure)) {
        *error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    if (!forked) {
        *error = QStringLiteral("cannot start a process");
        return false;
    }
    return true;
}

} // namespace

bool spawnDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                   const SpawnIdentity &identity, QString *error, const QString &argv0, int standardInput)
{
    return spawn(program, arguments, workingDirectory, identity, error, argv0, standardInput, false);
}

bool spawnDetachedWithParent(const QString &program, const QStringList &arguments,
                             const QString &workingDirectory, QString *error)
{
    return spawn(program, arguments, workingDirectory, SpawnIdentity(), error, QString(), -1, true);
}

} // namespace platform
