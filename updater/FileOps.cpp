#include "FileOps.h"

#include "PathSafety.h"
#include "UpdaterNames.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {
namespace {

// A function-local static, so it exists from its first use. Nothing locks it, so the calls are
// meant for one thread.
QString &lastErrorText()
{
    static QString text;
    return text;
}

void setError(const QString &text)
{
    lastErrorText() = text;
}

// Reads errno, so it has to come straight after the failing call, before anything that could
// overwrite it.
void setErrno(const QString &what, const QString &path)
{
    setError(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

#ifdef UPDATER_TEST_HOOKS
// Counting starts at 1, so the default change of 0 matches no single change.
struct Plan {
    FaultKind kind = FaultKind::None;
    int change = 0;
    QString tracePath;
    int count = 0;
};

Plan &plan()
{
    static Plan p;
    return p;
}

void trace(int n, const char *op, const QString &path)
{
    if (plan().tracePath.isEmpty())
        return;
    QFile log(plan().tracePath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QStringLiteral("%1 %2 %3\n").arg(n).arg(QLatin1String(op), path).toUtf8());
}

// Counts one change; false when the fault plan makes this one fail.
bool admit(const char *op, const QString &path)
{
    Plan &p = plan();
    const int n = ++p.count;
    // Traced before the decision, so a change that is then refused or cut off by the kill is
    // listed too.
    trace(n, op, path);
    // With change = 3, Fail and Kill hit the third change alone, while FailFrom hits 3, 4, 5 and
    // so on.
    const bool hit = p.kind == FaultKind::FailFrom ? n >= p.change : n == p.change;
    if (!hit || p.kind == FaultKind::None)
        return true;
    if (p.kind == FaultKind::Kill) {
        ::kill(::getpid(), SIGKILL);
        ::_exit(137); // not reached
    }
    setError(QStringLiteral("injected fault at change %1 (%2 %3)").arg(n).arg(QLatin1String(op), path));
    return false;
}
#else
// The shipped program changes what it is asked to change.
inline bool admit(const char *, const QString &)
{
    return true;
}
#endif

QByteArray native(const QString &path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// lstat does not follow links, so a link whose target is gone still counts as something.
bool somethingAt(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Folders whose entries changed since their last sync, in the order of the
// changes.
QStringList &pendingFolders()
{
    static QStringList folders;
    return folders;
}

// A failed sync after a change that did happen is reported, but the call
// still succeeds, because its callers take a failure to mean that nothing
// was changed.
void syncReported(const QString &folder)
{
    if (!syncFolder(folder))
        qWarning().noquote() << lastError();
}

// Before a change in the folders `touched`: what changed elsewhere goes to
// disk first, so a power loss never keeps a later change without an earlier
// one made in another folder.
void syncOthersBefore(std::initializer_list<QString> touched)
{
    QStringList &pending = pendingFolders();
    for (int i = 0; i < pending.size();) {
        if (std::find(touched.begin(), touched.end(), pending.at(i)) != touched.end()) {
            ++i;
            continue;
        }
        const QString folder = pending.takeAt(i);
        syncReported(folder);
    }
}

// After a change that did happen: its folder is synced before the next
// change elsewhere, or by the next flush.
void syncAfterChange(const QString &folder)
{
    if (!pendingFolders().contains(folder))
        pendingFolders().append(folder);
}

} // namespace

bool syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setErrno(QStringLiteral("cannot open folder"), folder);
        return false;
    }
    // The error text is taken before close(), which could change errno.
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        setErrno(QStringLiteral("cannot sync folder"), folder);
    ::close(fd);
    return ok;
}

void flushPendingSyncs()
{
    const QStringList folders = pendingFolders();
    pendingFolders().clear();
    for (const QString &folder : folders)
        syncReported(folder);
}

bool openSaveFile(QSaveFile &file)
{
    file.setDirectWriteFallback(false);
    syncOthersBefore({parentOf(file.fileName())});
    if (!admit("create", file.fileName()))
        return false;
    if (!file.open(QIODevice::WriteOnly)) {
        setError(file.errorString());
        return false;
    }
    return true;
}

bool commitSaveFile(QSaveFile &file, FolderSync sync)
{
    const QString folder = parentOf(file.fileName());
    syncOthersBefore({folder});
    if (!admit("commit", file.fileName())) {
        file.cancelWriting();
        file.commit(); // removes the temporary file, changes nothing else
        return false;
    }
    // QSaveFile syncs the file's content before it renames it into place;
    // the folder entry must be on disk too before the new content is relied
    // upon, so here a failed sync fails the call.
    if (!file.commit()) {
        setError(file.errorString());
        return false;
    }
    if (sync == FolderSync::Deferred) {
        syncAfterChange(folder);
        return true;
    }
    pendingFolders().removeAll(folder);
    return syncFolder(folder);
}

// Counts as two changes, create and commit, which matters when numbering a fault plan.
bool writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!openSaveFile(file))
        return false;
    if (file.write(data) != data.size()) {
        setError(file.errorString());
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commitSaveFile(file);
}

bool rename(const QString &from, const QString &to)
{
    const QString fromFolder = parentOf(from);
    const QString toFolder = parentOf(to);
    syncOthersBefore({fromFolder, toFolder});
    if (!admit("rename", from + QStringLiteral(" -> ") + to))
        return false;
    forgetResolvedFolder(from);
    forgetResolvedFolder(to);
    const QByteArray source = native(from);
    const QByteArray destination = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            setErrno(QStringLiteral("cannot rename to ") + to + QStringLiteral(":"), from);
            return false;
        }
        // The file system does not know RENAME_NOREPLACE: check, then rename.
        // Only this process works on the installation, so the gap is harmless.
        if (somethingAt(destination)) {
            errno = EEXIST;
            setErrno(QStringLiteral("cannot rename to ") + to + QStringLiteral(":"), from);
            return false;
        }
        if (::rename(source.constData(), destination.constData()) != 0) {
            setErrno(QStringLiteral("cannot rename to ") + to + QStringLiteral(":"), from);
            return false;
        }
    }
    syncAfterChange(toFolder);
    if (fromFolder != toFolder)
        syncAfterChange(fromFolder);
    return true;
}

bool removeFile(const QString &path)
{
    syncOthersBefore({parentOf(path)});
    if (!admit("remove", path))
        return false;
    if (::unlink(native(path).constData()) != 0) {
        setErrno(QStringLiteral("cannot remove"), path);
        return false;
    }
    syncAfterChange(parentOf(path));
    return true;
}

bool removeEmptyFolder(const QString &path)
{
    syncOthersBefore({parentOf(QDir::cleanPath(path))});
    if (!admit("rmdir", path))
        return false;
    forgetResolvedFolder(path);
    if (::rmdir(native(path).constData()) != 0) {
        setErrno(QStringLiteral("cannot remove folder"), path);
        return false;
    }
    syncAfterChange(parentOf(QDir::cleanPath(path)));
    return true;
}

bool makePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString probe = clean;
    while (!QFileInfo(probe).isDir()) {
        if (somethingAt(native(probe))) {
            setError(QStringLiteral("not a folder: %1").arg(probe));
            return false;
        }
        missing.prepend(probe);
        const QString up = parentOf(probe);
        if (up == probe)
            break;
        probe = up;
    }
    for (const QString &folder : qAsConst(missing)) {
        syncOthersBefore({parentOf(folder)});
        if (!admit("mkdir", folder))
            return false;
        if (::mkdir(native(folder).constData(), 0755) != 0) {
            setErrno(QStringLiteral("cannot create folder"), folder);
            return false;
        }
        syncAfterChange(parentOf(folder));
    }
    return true;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!QFileInfo(from).isFile() || !source.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("cannot read %1").arg(from));
        return false;
    }
    if (somethingAt(native(to))) {
        setError(QStringLiteral("already exists: %1").arg(to));
        return false;
    }
    syncOthersBefore({parentOf(to)});
    if (!admit("copy", from + QStringLiteral(" -> ") + to))
        return false;
    QSaveFile target(to);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        setError(target.errorString());
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (target.write(chunk) != chunk.size())
            break;
    }
    if (!source.atEnd() || !target.setPermissions(source.permissions())) {
        setError(QStringLiteral("cannot copy %1 to %2").arg(from, to));
        target.cancelWriting();
        target.commit();
        return false;
    }
    if (!target.commit()) {
        setError(target.errorString());
        return false;
    }
    syncAfterChange(parentOf(to));
    return true;
}

bool setPermissions(const QString &path, QFileDevice::Permissions permissions)
{
    if (!admit("chmod", path))
        return false;
    if (!QFile::setPermissions(path, permissions)) {
        setError(QStringLiteral("cannot set permissions of %1").arg(path));
        return false;
    }
    return true;
}

QString lastError()
{
    return lastErrorText();
}

#ifdef UPDATER_TEST_HOOKS
// The count is left as it is. With 5 changes already counted, Fail at 3 never hits, while FailFrom
// at 3 hits the next change.
void setFaultPlan(FaultKind kind, int change)
{
    plan().kind = kind;
    plan().change = change;
}

void setTracePath(const QString &path)
{
    plan().tracePath = path;
}


void armFromInstallation(const QString &installDir)
{
    const QString path = QDir(installDir).filePath(QLatin1String(updaternames::FaultPlan));
    // Only a plan that this process's own user wrote and nobody else may
    // change is followed.
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QFile::remove(path); // one plan, one run; not counted: it is no update change
    // Only the first blank splits a line, so a trace path may contain blanks. The fail, fail-from
    // and kill items share one slot, so the last one wins; trace is kept beside it.
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const int blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        const QByteArray word = line.left(blank);
        const QByteArray value = line.mid(blank + 1).trimmed();
        if (word == "fail")
            setFaultPlan(FaultKind::Fail, value.toInt());
        else if (word == "fail-from")
            setFaultPlan(FaultKind::FailFrom, value.toInt());
        else if (word == "kill")
            setFaultPlan(FaultKind::Kill, value.toInt());
        else if (word == "trace")
            setTracePath(QString::fromUtf8(value));
    }
}

int changeCount()
{
    return plan().count;
}

// The plan stays set, so its change number can be reached again.
void resetChangeCount()
{
    plan().count = 0;
}
#endif

} // namespace FileOps
