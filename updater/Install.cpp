// Install under the transaction journal: every staged file replaces its
// target through a backup in "originals", each move verified by the files'
// fingerprints; a failure undoes what was replaced, in reverse order.

#include "Updater.h"

#include "FileOps.h"
#include "Fingerprint.h"
#include "InstallId.h"
#include "InstallMode.h"
#include "JournalFormat.h"
#include "PathSafety.h"
#include "UpdaterNames.h"
#include "UpdaterUi.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSet>

namespace {

// Joins a folder of the session with an entry's relative path. With session "/app/s", folder
// "originals" and path "bin/x.dll" the result is "/app/s/originals/bin/x.dll", so a backup keeps
// the same subfolders as its target.
QString sessionPath(const QString &sessionDir, const char *folder, const QString &relativePath)
{
    return QDir::cleanPath(QDir(sessionDir).filePath(QLatin1String(folder)) + QLatin1Char('/') + relativePath);
}

// exists() and isFile() follow a symbolic link to what it points at, so a link to a regular file
// would pass both; the link test has to be made on its own.
bool isPlainFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink();
}

// The checks of verifyStagedFile on the staging file's size, MD5 and SHA-256
// taken from one read of it.
bool stagedFingerprintHolds(const JournalEntry &entry, const fingerprint::FileFingerprint &staged)
{
    // A manifest_size of -1 means the manifest gave no size, and only that comparison is skipped.
    // With -1 and a new_size of 500, a staging file of 500 bytes still needs both hashes to match.
    // The hex digests are compared without regard to case.
    return staged.ok && (entry.manifest_size == -1 || staged.size == entry.manifest_size)
        && staged.size == entry.new_size && staged.md5.compare(entry.checksum, Qt::CaseInsensitive) == 0
        && staged.sha256.compare(entry.new_sha256, Qt::CaseInsensitive) == 0;
}

} // namespace

// Runs the whole transaction: buildJournal records the plan on disk before any target is touched,
// installFile replaces one target at a time, and the Committed state closes it. A true result
// means that nothing was staged or that the commit was recorded. After a false one,
// rollbackApplied has tried to restore the old files if any replacement had begun.
bool Updater::installStagedFiles()
{
    if (stagedFiles.isEmpty())
        return true;
    // No target has been replaced yet at this point, so a failure needs only clean-up and no
    // rollback.
    if (!buildJournal()) {
        discardStagedFiles();
        removeCreatedFolders();
        cleanupSession();
        return false;
    }
    for (const JournalEntry &entry : qAsConst(journal)) {
        ui->updateLabel->setText(QFileInfo(entry.target).fileName());
        if (installFile(entry))
            continue;
        // installFile has put its own target back or listed it in appliedFiles, so the rollback
        // covers the earlier entries and, where needed, this one. If the rollback is incomplete,
        // the session folder stays with its backups and a journal that still says "installing".
        const bool rolledBack = rollbackApplied();
        discardStagedFiles();
        if (!rolledBack)
            qCritical().noquote() << QStringLiteral("업데이트 rollback을 완전히 수행하지 못했습니다.");
        return false;
    }
    // Cleared only after the loop, because installFile looks up each file's run flag in this list.
    stagedFiles.clear();
    if (writeJournal(QLatin1String(transactionjournal::Committed))) {
        // Proven complete: from here on the session is only clean-up, and a
        // post-update program that edits its own files cannot make a later
        // recovery refuse the installation.
        setAsideSession();
        return true;
    }
    // Without a recorded commit the journal on disk still describes an unfinished installation, so
    // the new files are taken out again although each one was installed correctly.
    qCritical().noquote() << QStringLiteral("완료된 업데이트 트랜잭션을 기록하지 못했습니다.");
    if (!rollbackApplied())
        qCritical().noquote() << QStringLiteral("저널 기록 실패 후 rollback을 완전히 수행하지 못했습니다.");
    return false;
}

// Turns stagedFiles into journal entries in three passes: path rules, one batch of hashing, then
// judgement in order. It writes the Installing state last. Nothing here alters a target, and a
// false result means that installation must not start.
bool Updater::buildJournal()
{
    journal.clear();
    if (stagedFiles.size() > transactionjournal::MaxEntries) {
        // Recovery could not read such a journal back after a crash.
        qWarning().noquote() << QStringLiteral("변경된 파일이 너무 많아 안전하게 설치할 수 없습니다: %1개 (최대 %2개)")
                                    .arg(stagedFiles.size())
                                    .arg(transactionjournal::MaxEntries);
        return false;
    }

    // First the path rules of every entry, which read no file. The entries
    // before the first that breaks one are then fingerprinted all at once,
    // and judged in order: the messages are those of a walk that took each
    // entry whole before the next.
    QSet<QString> targets;
    QString ruleBroken;
    const QString root = QDir::cleanPath(QFileInfo(installDir).absoluteFilePath());
    QVector<JournalEntry> entries;
    for (const StagedFile &staged : qAsConst(stagedFiles)) {
        JournalEntry entry;
        // Made absolute and cleaned first, so that the folder test, the duplicate key and the
        // relative path all work on one spelling of the target.
        const QString target = QDir::cleanPath(QFileInfo(staged.target).absoluteFilePath());
        if (!isInsideInstallDir(target) || !isInsideInstallDir(staged.staging_path)
            || !normalizeRelativePath(QDir(root).relativeFilePath(target), &entry.relative_path)) {
            ruleBroken = QStringLiteral("트랜잭션 경로가 안전하지 않습니다: %1").arg(staged.target);
            break;
        }
        // Case-folded on every platform: "Bin/App" and "bin/app" count as the same target. Two
        // entries for one file would make the second back up what the first had just installed.
        const QString key = QDir::toNativeSeparators(target).toCaseFolded();
        if (targets.contains(key)) {
            ruleBroken = QStringLiteral("manifest에 중복된 대상 경로가 있습니다: %1").arg(entry.relative_path);
            break;
        }
        targets.insert(key);
        const QFileInfo existing(target);
        // existsOrLink also sees a dangling link, which exists() alone reports as absent. Folders
        // and links are refused because the later steps rename and hash regular files.
        if (existsOrLink(target) && (existing.isSymLink() || !existing.isFile())) {
            ruleBroken = QStringLiteral("업데이트 대상이 일반 파일이 아닙니다: %1").arg(target);
            break;
        }
        entry.target = target;
        entry.backup = sessionPath(sessionDir, updaternames::Originals, entry.relative_path);
        entry.staging_path = staged.staging_path;
        entry.checksum = staged.checksum;
        entry.manifest_size = staged.size;
        entry.had_original = existsOrLink(target);
        // Taken from the folder entry before hashing. stagedFingerprintHolds later compares it
        // with the number of bytes read, so a staging file that grows or shrinks in between is
        // refused.
        entry.new_size = QFileInfo(staged.staging_path).size();
        if (entry.had_original)
            entry.original_size = existing.size();
        entries.append(entry);
    }

    // The new fingerprint and the check that the staged copy is still the
    // verified download come from one read of it.
    QVector<fingerprint::Request> reads;
    for (const JournalEntry &entry : qAsConst(entries)) {
        reads.append({entry.staging_path, fingerprint::Md5 | fingerprint::Sha256});
        // A new file has no old content to hash, but its empty path still takes a slot. That keeps
        // exactly two requests per entry, which the index arithmetic below relies on.
        reads.append({entry.had_original ? entry.target : QString(), fingerprint::Sha256});
    }
    const QVector<fingerprint::FileFingerprint> prints = fingerprint::ofFiles(reads);

    for (int i = 0; i < entries.size(); ++i) {
        JournalEntry &entry = entries[i];
        // Results are paired by position: entry 0 owns prints 0 and 1, entry 3 owns prints 6 and
        // 7. The even one is the staged copy, the odd one the existing target.
        const fingerprint::FileFingerprint &stagedPrint = prints.at(2 * i);
        entry.new_sha256 = stagedPrint.sha256;
        if (entry.had_original) {
            entry.original_sha256 = prints.at(2 * i + 1).sha256;
            if (entry.original_sha256.isEmpty()) {
                qWarning().noquote() << QStringLiteral("기존 파일 지문을 계산할 수 없습니다: %1").arg(entry.target);
                return false;
            }
        }
        if (!isInsideInstallDir(entry.backup) || entry.new_sha256.isEmpty() || !isPlainFile(entry.staging_path)
            || !stagedFingerprintHolds(entry, stagedPrint)) {
            qWarning().noquote()
                << QStringLiteral("검증된 staging 파일이 변경되었거나 안전하지 않습니다: %1").arg(entry.staging_path);
            return false;
        }
        journal.append(entry);
    }
    // Reported only after the earlier entries have passed, so a bad fingerprint in an earlier
    // entry is the message shown instead. The journal is emptied because it holds only the entries
    // before the broken one.
    if (!ruleBroken.isEmpty()) {
        qWarning().noquote() << ruleBroken;
        journal.clear();
        return false;
    }
    return writeJournal(QLatin1String(transactionjournal::Installing));
}

bool Updater::verifyStagedFile(const JournalEntry &entry) const
{
    if (!isPlainFile(entry.staging_path))
        return false;
    const QFileInfo info(entry.staging_path);
    // Comparing sizes first rejects a wrong file without reading it; the hashing below is the
    // costly part.
    if ((entry.manifest_size != -1 && info.size() != entry.manifest_size) || info.size() != entry.new_size)
        return false;
    return stagedFingerprintHolds(
        entry, fingerprint::ofFile(entry.staging_path, fingerprint::Md5 | fingerprint::Sha256));
}

// Writes the current journal with the given state, replacing the file atomically so that a crash
// leaves either the previous state or the new one. The entries are the same in each state; only
// the state name tells how far the transaction got.
bool Updater::writeJournal(const QString &state)
{
    if (sessionDir.isEmpty() || !transactionjournal::isState(state))
        return false;
    if (!isInsideInstallDir(sessionDir) || !FileOps::makePath(sessionDir))
        return false;
    const QString path = QDir(sessionDir).filePath(QLatin1String(transactionjournal::FileName));
    if (!isInsideInstallDir(path))
        return false;
    const QByteArray data = transactionjournal::serialize(state, installIdFor(installDir), journal);
    if (journal.isEmpty() || journal.size() > transactionjournal::MaxEntries
        || data.size() > transactionjournal::MaxBytes) {
        // The reader refuses such a journal; writing it would only move the
        // failure to the next start, after files were replaced.
        qWarning().noquote() << QStringLiteral("업데이트 트랜잭션 저널이 복구할 수 있는 크기를 넘습니다: %1 (%2개, %3바이트)")
                                    .arg(path)
                                    .arg(journal.size())
                                    .arg(data.size());
        qWarning().noquote() << QStringLiteral("업데이트 트랜잭션 저널을 저장할 수 없습니다: %1").arg(path);
        return false;
    }
    if (!FileOps::writeFileAtomically(path, data)) {
        qWarning().noquote() << QStringLiteral("업데이트 트랜잭션 저널을 저장할 수 없습니다: %1").arg(path);
        return false;
    }
    return true;
}

// Replaces one target: check, set the mode, move the old file to its backup, move the staged copy
// in, check again. On failure it first tries to undo its own moves. The entry goes into
// appliedFiles after success, or when that undo failed and rollbackApplied has to take over.
bool Updater::installFile(const JournalEntry &entry)
{
    const bool present = existsOrLink(entry.target);
    const QFileInfo existing(entry.target);
    // The target must be as buildJournal recorded it. A file that has appeared where none was, or
    // one that has vanished, stops the installation, since the journal would no longer describe
    // the state to return to.
    bool ready = isInsideInstallDir(entry.target) && isInsideInstallDir(entry.backup)
        && present == entry.had_original && (!present || (!existing.isSymLink() && existing.isFile()))
        && isPlainFile(entry.staging_path);
    if (ready) {
        // The old file and the staged copy are read at the same time.
        const QVector<fingerprint::FileFingerprint> prints = fingerprint::ofFiles(
            {{entry.had_original ? entry.target : QString(), fingerprint::Sha256},
             {entry.staging_path, fingerprint::Md5 | fingerprint::Sha256}});
        const fingerprint::FileFingerprint &old = prints.at(0);
        // Hashed again because time has passed since buildJournal, during which earlier entries
        // were installed. The size must agree both in the folder entry and in the bytes read.
        ready = (!entry.had_original
                 || (old.ok && entry.original_size >= 0 && old.size == entry.original_size
                     && existing.size() == entry.original_size
                     && old.sha256.compare(entry.original_sha256, Qt::CaseInsensitive) == 0))
            && stagedFingerprintHolds(entry, prints.at(1));
    }
    if (!ready) {
        qWarning().noquote() << QStringLiteral("교체 직전 파일 상태 또는 지문이 변경되었습니다: %1").arg(entry.target);
        return false;
    }
    const AppliedFile applied(entry);

    // The installed file keeps the replaced file's permission bits; a new
    // one gets the installation's mode. Set on the staged copy, so nothing
    // has to be undone when it fails.
    bool runAfterUpdate = false;
    for (const StagedFile &staged : qAsConst(stagedFiles)) {
        if (staged.staging_path == entry.staging_path)
            runAfterUpdate = staged.run;
    }
    // The "User" flags describe what this process may do (root may write
    // a read-only file), not bits of the file: only the owner, group and
    // other bits are carried over.
    const QFileDevice::Permissions userFlags = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // The permissions are read while the old file is still at the target path; the rename to the
    // backup comes later.
    const QFileDevice::Permissions mode = entry.had_original
        ? existing.permissions() & ~userFlags
        : newFileMode(installDir, entry.staging_path, runAfterUpdate);
    if (!FileOps::setPermissions(entry.staging_path, mode)) {
        qWarning().noquote() << QStringLiteral("검증된 파일을 설치할 수 없습니다: %1").arg(entry.target);
        return false;
    }

    if (entry.had_original) {
        const QString backupFolder = QFileInfo(entry.backup).absolutePath();
        // The backup path is tested again once its folders exist, as they can only then be
        // resolved on disk. An existing backup is never overwritten, because it could be the only
        // copy of an original.
        if (!isInsideInstallDir(backupFolder) || !FileOps::makePath(backupFolder) || !isInsideInstallDir(entry.backup)
            || existsOrLink(entry.backup) || !FileOps::rename(entry.target, entry.backup)) {
            qWarning().noquote() << QStringLiteral("기존 파일을 백업할 수 없습니다: %1").arg(entry.target);
            return false;
        }
        // Proves that the file now in the backup is the one hashed before the rename, and not one
        // swapped in between. Otherwise it goes straight back; only if that fails does the entry
        // need the rollback.
        if (!matchesFingerprint(entry.backup, entry.original_size, entry.original_sha256)) {
            qCritical().noquote() << QStringLiteral("백업 직후 원본 파일 지문이 달라졌습니다: %1").arg(entry.target);
            if (!FileOps::rename(entry.backup, entry.target))
                appliedFiles.append(applied);
            return false;
        }
    }
    // From the backup rename until this one succeeds, a replaced target does not exist. If the
    // process stops here, the journal and the backup are what recovery has to work with.
    if (!FileOps::rename(entry.staging_path, entry.target)) {
        qWarning().noquote() << QStringLiteral("검증된 파일을 설치할 수 없습니다: %1").arg(entry.target);
        if (entry.had_original && !FileOps::rename(entry.backup, entry.target)) {
            qCritical().noquote() << QStringLiteral("파일 설치 실패 후 원본 복구도 실패했습니다: %1").arg(entry.target);
            appliedFiles.append(applied);
        }
        return false;
    }
    // Hashes the file in its final place. Only a match counts as installed, and rollbackApplied
    // later uses the same fingerprint to recognise the file as its own.
    if (matchesFingerprint(entry.target, entry.new_size, entry.new_sha256)) {
        appliedFiles.append(applied);
        return true;
    }
    qCritical().noquote() << QStringLiteral("설치 직후 파일 지문이 다릅니다: %1").arg(entry.target);
    bool undone = true;
    // The wrong file must be gone before the backup can return to the same name. If either step
    // fails, the entry is handed to the rollback.
    if (existsOrLink(entry.target))
        undone = FileOps::removeFile(entry.target);
    if (undone && entry.had_original)
        undone = FileOps::rename(entry.backup, entry.target);
    if (!undone)
        appliedFiles.append(applied);
    return false;
}

// Moves a new file into the session's Discarded folder instead of deleting it, which frees the
// target name for the backup. It refuses to overwrite something already there.
bool Updater::moveNewFileAside(const QString &target, const QString &relativePath)
{
    const QString discarded = sessionPath(sessionDir, updaternames::Discarded, relativePath);
    if (sessionDir.isEmpty() || !isInsideInstallDir(discarded) || existsOrLink(discarded))
        return false;
    if (!FileOps::makePath(QFileInfo(discarded).absolutePath()) || !isInsideInstallDir(discarded))
        return false;
    return FileOps::rename(target, discarded);
}

// Undoes appliedFiles from last to first, then checks the whole journal against the old state. A
// file that cannot be undone does not stop the others, but the result is then false and the
// session with its backups is kept.
bool Updater::rollbackApplied()
{
    bool complete = true;
    for (int i = appliedFiles.size() - 1; i >= 0; --i) {
        const AppliedFile &file = appliedFiles.at(i);
        // The target may be missing: installFile lists an entry whose old file was moved away and
        // could not be put back. Then only the backup has to return.
        if (existsOrLink(file.target)) {
            // Content that is not what the update installed was written by something else, so it
            // is left in place and its backup stays in the session.
            if (!matchesFingerprint(file.target, file.new_size, file.new_sha256)) {
                qCritical().noquote() << QStringLiteral("rollback 대상 파일 지문이 변경되어 보존합니다: %1").arg(file.target);
                complete = false;
                continue;
            }
            if (!moveNewFileAside(file.target, file.relative_path)) {
                qCritical().noquote() << QStringLiteral("새 업데이트 파일을 격리할 수 없습니다: %1").arg(file.target);
                complete = false;
                continue;
            }
        }
        if (file.had_original
            && (!matchesFingerprint(file.backup, file.original_size, file.original_sha256)
                || !FileOps::rename(file.backup, file.target))) {
            qCritical().noquote() << QStringLiteral("검증된 백업 파일을 복구할 수 없습니다: %1").arg(file.target);
            complete = false;
        }
    }
    if (!complete)
        return false;
    // Covers the entries that never reached appliedFiles too. One example is a target that
    // installFile moved back after its backup had failed the fingerprint check: the file is in
    // place but is not the recorded original.
    for (const JournalEntry &entry : qAsConst(journal)) {
        const bool inOldState = entry.had_original
            ? matchesFingerprint(entry.target, entry.original_size, entry.original_sha256)
            : !existsOrLink(entry.target);
        if (!inOldState) {
            qCritical().noquote() << QStringLiteral("rollback 후 원래 파일 상태가 일치하지 않습니다: %1").arg(entry.target);
            return false;
        }
    }
    appliedFiles.clear();
    // Recorded before the clean-up, so that a crash while the session is being deleted finds a
    // journal saying that the old files are already back.
    if (!writeJournal(QLatin1String(transactionjournal::Recovered))) {
        qCritical().noquote() << QStringLiteral("rollback 완료 상태를 저널에 기록하지 못했습니다.");
        return false;
    }
    removeCreatedFolders();
    cleanupSession();
    return true;
}

// Renames the session folder, within the same parent, to a name with the finished prefix. It
// returns true at once if the folder already has the prefix, so cleanupSession may call it again
// after a commit.
bool Updater::setAsideSession()
{
    if (sessionDir.isEmpty() || !QFileInfo(sessionDir).isDir())
        return false;
    const QFileInfo session(sessionDir);
    if (session.fileName().startsWith(QLatin1String(updaternames::FinishedSessionPrefix)))
        return true;
    const QString finished =
        QDir(session.absolutePath()).filePath(QLatin1String(updaternames::FinishedSessionPrefix) + session.fileName());
    if (!isInsideInstallDir(sessionDir) || !isInsideInstallDir(finished) || existsOrLink(finished)
        || !FileOps::rename(sessionDir, finished))
        return false;
    // Later steps build their paths from sessionDir, so it must follow the rename.
    sessionDir = QDir::cleanPath(finished);
    return true;
}

// Deletes the session's contents, then the journal, then the session folder, and last the parent
// folder if nothing else is in it. Whatever cannot be removed is left for the next start, and no
// failure is returned.
void Updater::cleanupSession()
{
    if (sessionDir.isEmpty() || !existsOrLink(sessionDir))
        return;
    // The removals share a sync per folder; all are on disk when this ends.
    struct FlushAtEnd {
        // As a destructor it runs on each return below, including the early ones after a failed
        // removal.
        ~FlushAtEnd() { FileOps::flushPendingSyncs(); }
    } flushAtEnd;
    // When the rename works, a clean-up cut short leaves a folder that the
    // next start removes without judging it; otherwise the journal stays
    // last, so that the next start finds the session again.
    setAsideSession();
    // Built only after setAsideSession, which may have changed sessionDir.
    const QDir session(sessionDir);
    bool complete = true;
    const QFileInfoList entries =
        session.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : entries) {
        if (info.fileName().compare(QLatin1String(transactionjournal::FileName), Qt::CaseInsensitive) == 0)
            continue;
        const QString path = info.absoluteFilePath();
        if (!isInsideInstallDir(path)) {
            complete = false;
            continue;
        }
        const bool removed = info.isDir() ? removeTreeSafely(path) : FileOps::removeFile(path);
        // The removal is already done when the results are combined, so one locked file does not
        // keep the remaining ones from being deleted.
        complete = removed && complete;
    }
    if (!complete) {
        qInfo().noquote() << QStringLiteral("사용 중인 이전 파일은 다음 실행 때 정리합니다: %1").arg(sessionDir);
        return;
    }
    const QString journalPath = session.filePath(QLatin1String(transactionjournal::FileName));
    if (existsOrLink(journalPath) && !FileOps::removeFile(journalPath)) {
        qInfo().noquote() << QStringLiteral("트랜잭션 저널은 다음 실행 때 정리합니다: %1").arg(journalPath);
        return;
    }
    if (!FileOps::removeEmptyFolder(sessionDir))
        return;
    const QString backupRoot = QFileInfo(sessionDir).absolutePath();
    // Hidden and system entries count as content, so another session or an unexpected file keeps
    // the parent folder.
    if (QDir(backupRoot).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        FileOps::removeEmptyFolder(backupRoot);
}
