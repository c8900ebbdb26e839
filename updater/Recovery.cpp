// Start-up recovery: every session folder left below the backup root is
// brought to the state its journal names, or the start stops with every
// backup kept. Nothing here guesses: a session is removed only when its
// files were proven to be in that state.

#include "Updater.h"

#include "FileOps.h"
#include "InstallId.h"
#include "JournalFormat.h"
#include "PathSafety.h"
#include "UpdaterNames.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// For a file the update added, the old state is its absence, and even a dangling link at the
// target counts as present.
bool inOldState(const JournalEntry &entry)
{
    return entry.had_original ? matchesFingerprint(entry.target, entry.original_size, entry.original_sha256)
                              : !existsOrLink(entry.target);
}

} // namespace

bool Updater::recoverPendingSessions(const QString &backupRoot)
{
    if (!existsOrLink(backupRoot))
        return true;
    if (!isInsideInstallDir(backupRoot)) {
        qCritical().noquote() << QStringLiteral("백업 루트가 설치 경로 밖을 가리킵니다: %1").arg(backupRoot);
        return false;
    }
    const QFileInfoList folders = QDir(backupRoot).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        const QString path = folder.absoluteFilePath();
        if (isLink(path) || !isInsideInstallDir(path)) {
            qCritical().noquote() << QStringLiteral("안전하지 않은 백업 세션을 발견했습니다: %1").arg(path);
            return false;
        }
        if (folder.fileName().startsWith(QLatin1String(updaternames::FinishedSessionPrefix))) {
            // Proven and set aside by an earlier run: only its removal is left.
            if (!removeTreeSafely(path))
                qInfo().noquote() << QStringLiteral("사용 중인 이전 파일은 다음 실행 때 정리합니다: %1").arg(path);
            continue;
        }
        sessionDir = path;
        const bool recovered = recoverSession(path);
        journal.clear();
        appliedFiles.clear();
        createdFolders.clear();
        sessionDir.clear();
        if (!recovered)
            return false;
    }
    if (QDir(backupRoot).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        FileOps::removeEmptyFolder(backupRoot);
    FileOps::flushPendingSyncs();
    return true;
}

// The journal's state picks the way: "committed" demands the new files, "recovered" the old ones,
// and the other two are undone. False leaves the session folder for a later start.
bool Updater::recoverSession(const QString &sessionFolder)
{
    const QString journalPath = QDir(sessionFolder).filePath(QLatin1String(transactionjournal::FileName));
    if (!existsOrLink(journalPath)) {
        // Without a journal nothing tells where the originals belong, so they are kept and the
        // start stops. With no originals either, there is nothing to put back and the session can
        // go.
        if (existsOrLink(QDir(sessionFolder).filePath(QLatin1String(updaternames::Originals)))) {
            qCritical().noquote() << QStringLiteral("저널이 없는 원본 백업을 보존합니다: %1").arg(sessionFolder);
            return false;
        }
        removeCreatedFolders();
        cleanupSession();
        return true;
    }

    QFile file(journalPath);
    if (!isInsideInstallDir(journalPath) || !QFileInfo(journalPath).isFile() || !file.open(QIODevice::ReadOnly)
        || file.size() > transactionjournal::MaxBytes) {
        qCritical().noquote() << QStringLiteral("업데이트 트랜잭션 저널을 읽을 수 없습니다: %1").arg(journalPath);
        return false;
    }
    // Reads one byte past the limit, so a file that grew after the size test shows up as 8388609
    // bytes and is refused instead of being cut off.
    const QByteArray data = file.read(transactionjournal::MaxBytes + 1);
    file.close();
    if (data.size() > transactionjournal::MaxBytes) {
        qCritical().noquote() << QStringLiteral("업데이트 트랜잭션 저널을 읽을 수 없습니다: %1").arg(journalPath);
        return false;
    }
    QString state;
    // The id is computed from the current installation folder, so a journal written for another
    // installation does not pass the header rules.
    switch (transactionjournal::parse(data, installIdFor(installDir), installDir, sessionFolder, &state, &journal)) {
    case transactionjournal::ParseResult::Ok:
        break;
    case transactionjournal::ParseResult::Corrupt:
        qCritical().noquote() << QStringLiteral("업데이트 트랜잭션 저널이 손상되었습니다: %1").arg(journalPath);
        return false;
    case transactionjournal::ParseResult::BadHeader:
        qCritical().noquote() << QStringLiteral("업데이트 트랜잭션 저널 형식이 올바르지 않습니다: %1").arg(journalPath);
        return false;
    case transactionjournal::ParseResult::BadEntry:
        return false;
    }

    if (state == QLatin1String(transactionjournal::Committed)) {
        for (const JournalEntry &entry : qAsConst(journal)) {
            // The backups are given up only after all new files match their recorded size and
            // hash; one mismatch keeps the whole session.
            if (!matchesFingerprint(entry.target, entry.new_size, entry.new_sha256)) {
                qCritical().noquote() << QStringLiteral("완료된 업데이트 파일 지문이 다릅니다: %1").arg(entry.target);
                return false;
            }
        }
        cleanupSession();
        return true;
    }
    // The undo had finished and only the clean-up was cut short, so the old state is proven again
    // and no file is put back.
    if (state == QLatin1String(transactionjournal::Recovered)) {
        for (const JournalEntry &entry : qAsConst(journal)) {
            if (!inOldState(entry))
                return false;
        }
        removeCreatedFolders();
        cleanupSession();
        return true;
    }

    // "installing" or "recovering": undo, last entry first. Each step is
    // idempotent, so an undo cut short simply runs again at the next start.
    if (!writeJournal(QLatin1String(transactionjournal::Recovering)))
        return false;
    for (int i = journal.size() - 1; i >= 0; --i) {
        const JournalEntry &entry = journal.at(i);
        // Both are read before anything moves: together they tell how far the update, or an
        // earlier undo, got with this file.
        const bool backupPresent = existsOrLink(entry.backup);
        const bool targetPresent = existsOrLink(entry.target);
        // A backup that is not the original stops the undo before this entry's target is touched.
        if (backupPresent && !matchesFingerprint(entry.backup, entry.original_size, entry.original_sha256))
            return false;
        if (entry.had_original) {
            if (backupPresent) {
                // The target is moved aside only when it is the file this update installed; any
                // other content stops the undo. If the run ends between this move and the rename,
                // the next start finds a backup and no target, and only the rename is left.
                if (targetPresent
                    && (!matchesFingerprint(entry.target, entry.new_size, entry.new_sha256)
                        || !moveNewFileAside(entry.target, entry.relative_path)))
                    return false;
                if (!FileOps::rename(entry.backup, entry.target))
                    return false;
            } else if (!targetPresent) {
                return false; // the old file is nowhere
            }
            // Without a backup, the target was either never replaced or already restored; the
            // fingerprint confirms both, and it checks the rename above as well.
            if (!matchesFingerprint(entry.target, entry.original_size, entry.original_sha256))
                return false;
        } else {
            // A file that did not exist before cannot have a backup, so journal and disk disagree
            // and nothing more is moved.
            if (backupPresent)
                return false;
            // No target means the file was never installed or is already aside, which is the old
            // state.
            if (targetPresent
                && (!matchesFingerprint(entry.target, entry.new_size, entry.new_sha256)
                    || !moveNewFileAside(entry.target, entry.relative_path)))
                return false;
        }
    }
    // Reached only after every entry was undone. From here an interruption leads to the
    // "recovered" branch, which repeats just the check and the clean-up.
    if (!writeJournal(QLatin1String(transactionjournal::Recovered)))
        return false;
    removeCreatedFolders();
    cleanupSession();
    return true;
}
