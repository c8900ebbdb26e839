// The journalled install: replacement through backups, the journal on
// disk, the undo of a failed install and the removal of the session.

#include "InstallFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

using namespace fixture;

namespace {

// The permission bits as the file system holds them.
mode_t modeBits(const QString &path)
{
    struct stat st;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100644 becomes 0644. The failure value has bits outside the mask, so a failed stat() never
    // equals an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

} // namespace

// Drives an Updater through whole installs on a throw-away installation and then compares the
// files, the messages and the backup folder. A test writes the old files, calls start(), stages
// the new ones and then runs installStagedFiles(), or the single steps behind it where a file has
// to change in between. After a refusal or an undo the old contents must be back and the backup
// root gone. Traces and fault plans from FileOps show the order of the changes and make a chosen
// one fail.
class UpdaterInstallTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test; the checks on messages() below rely on the
    // recording.
    void initTestCase() { recordMessagesAndBoxes(); }

    void installsAndWritesCommittedJournal();
    void filesKeepOrGetTheirModes();
    void nothingStagedWritesNothing();
    void refusedBeforeAnythingIsReplaced_data();
    void refusedBeforeAnythingIsReplaced();
    void tooManyFilesForRecoveryAreRefused();
    void failedFileUndoesTheOthersInReverse();
    void newFileIsDiscardedByTheUndo();
    void failedCommitUndoesTheWholeInstall();
};

void UpdaterInstallTest::installsAndWritesCommittedJournal()
{
    Installation inst;
    writeFile(inst.path("a.txt"), "old a");
    writeFile(inst.path("user.txt"), "mine");
    Updater &u = inst.start();
    inst.stage("a.txt", "new a");
    // Neither the file nor its folders exist yet, so the journal gets one entry of each kind: a
    // replaced file and an added one.
    inst.stage("sub/dir/b.bin", "new b");

    QVERIFY(u.installStagedFiles());
    QCOMPARE(readFile(inst.path("a.txt")), QByteArray("new a"));
    QCOMPARE(readFile(inst.path("sub/dir/b.bin")), QByteArray("new b"));
    QCOMPARE(readFile(inst.path("user.txt")), QByteArray("mine"));
    QVERIFY(u.stagedFiles.isEmpty());

    // Proven complete, the session was set aside before its clean-up.
    QVERIFY(QFileInfo(u.sessionDir).fileName().startsWith(updaternames::FinishedSessionPrefix));
    const QByteArray data = readFile(QDir(u.sessionDir).filePath("transaction.json"));
    // Compact JSON has no blanks or line breaks between its tokens, and the relative paths staged
    // here bring none in.
    QVERIFY(!data.contains(' ') && !data.contains('\n'));
    const QJsonObject root = QJsonDocument::fromJson(data).object();
    // Comparing as variants converts between number types, so it does not matter whether Qt hands
    // out the JSON number as a double or an integer.
    QCOMPARE(root.value("format").toVariant(), QVariant(1));
    QCOMPARE(root.value("state").toString(), QStringLiteral("committed"));
    QCOMPARE(root.value("installation_id").toString(), installIdFor(inst.path()));
    const QJsonArray entries = root.value("entries").toArray();
    QCOMPARE(entries.size(), 2);
    // Entries keep the order of staging, so a.txt comes first.
    const QJsonObject replaced = entries.at(0).toObject();
    QCOMPARE(replaced.value("relative_path").toString(), QStringLiteral("a.txt"));
    QCOMPARE(replaced.value("had_original").toBool(), true);
    // Sizes are written as strings: "old a" has five bytes and gives "5". A string has no 2^53
    // limit, above which a double no longer holds every whole number.
    QCOMPARE(replaced.value("original_size").toString(), QStringLiteral("5"));
    QCOMPARE(replaced.value("original_sha256").toString(), sha256("old a"));
    QCOMPARE(replaced.value("new_size").toString(), QStringLiteral("5"));
    QCOMPARE(replaced.value("new_sha256").toString(), sha256("new a"));
    const QJsonObject added = entries.at(1).toObject();
    QCOMPARE(added.value("relative_path").toString(), QStringLiteral("sub/dir/b.bin"));
    QCOMPARE(added.value("had_original").toBool(), false);
    // -1 stands for "there was no file". 0 could not, as it is the size of an existing empty file.
    QCOMPARE(added.value("original_size").toString(), QStringLiteral("-1"));
    QCOMPARE(added.value("original_sha256").toString(), QString());
    // The backup keeps its relative path below originals/ and outlives the install; it goes with
    // cleanupSession().
    QCOMPARE(readFile(QDir(u.sessionDir).filePath("originals/a.txt")), QByteArray("old a"));

    u.cleanupSession();
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
}

void UpdaterInstallTest::filesKeepOrGetTheirModes()
{
    Installation inst;
    // Gives the folder group read and execute rights; the new files data.txt and elf are checked
    // for group bits at the end.
    QFile::setPermissions(inst.path(), QFile::permissions(inst.path()) | QFile::ReadGroup | QFile::ExeGroup);
    writeFile(inst.path("tool"), "old tool");
    // Owner rights only, so a replacement that took default rights instead of the old ones would
    // show up in the comparison with 0700.
    QFile::setPermissions(inst.path("tool"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Read-only for everybody: an updater that may write anyway (root) must
    // not add its own rights to the bits.
    writeFile(inst.path("readonly.dat"), "old data");
    // The mode is set after the content is written, because a plain owner could not open the file
    // for writing afterwards.
    QVERIFY(::chmod(QFile::encodeName(inst.path("readonly.dat")).constData(), 0444) == 0);
    Updater &u = inst.start();
    inst.stage("tool", "new tool");
    inst.stage("readonly.dat", "new data");
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one.
    inst.stage("elf", QByteArray("\x7f" "ELF rest", 8));
    inst.stage("script", "#!/bin/sh\n");
    // Nothing in this content marks a program, unlike the two files before it. It must become
    // executable through the last argument, while data.txt, also plain text, must not.
    inst.stage("hook.cmd", "plain text run after the update", true);
    inst.stage("data.txt", "plain text");
    QVERIFY(u.installStagedFiles());

    const auto exec = [&](const char *name) { return QFileInfo(inst.path(name)).isExecutable(); };
    // Qt reports the rights of the current user next to those of the owner, so both sets are
    // expected here. Group and other flags are absent.
    QCOMPARE(QFile::permissions(inst.path("tool")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                 | QFile::ExeUser);
    QCOMPARE(modeBits(inst.path("tool")), mode_t(0700));
    // An added owner write right would make this 0644.
    QCOMPARE(modeBits(inst.path("readonly.dat")), mode_t(0444));
    QVERIFY(exec("elf"));
    QVERIFY(exec("script"));
    QVERIFY(exec("hook.cmd"));
    QVERIFY(!exec("data.txt"));
    QVERIFY(QFile::permissions(inst.path("data.txt")).testFlag(QFile::ReadGroup));
    QVERIFY(QFile::permissions(inst.path("elf")).testFlag(QFile::ExeGroup));
}

void UpdaterInstallTest::nothingStagedWritesNothing()
{
    Installation inst;
    Updater &u = inst.start();
    QVERIFY(u.installStagedFiles());
    // An install without files counts as a success and leaves no session folder behind.
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
}

void UpdaterInstallTest::refusedBeforeAnythingIsReplaced_data()
{
    QTest::addColumn<QString>("problem");
    // Holds only the start of the message, as the path that follows differs from run to run.
    QTest::addColumn<QString>("message");
    // A file system that tells letter cases apart holds these as two files, yet the updater treats
    // them as one target.
    QTest::newRow("same target in two letter cases") << "case" << "manifest에 중복된 대상 경로가 있습니다: ";
    QTest::newRow("target is a folder") << "folder" << "업데이트 대상이 일반 파일이 아닙니다: ";
    QTest::newRow("staged copy changed") << "changed" << "검증된 staging 파일이 변경되었거나 안전하지 않습니다: ";
    QTest::newRow("target is a link") << "link" << "트랜잭션 경로가 안전하지 않습니다: ";
}

void UpdaterInstallTest::refusedBeforeAnythingIsReplaced()
{
    QFETCH(QString, problem);
    QFETCH(QString, message);
    Installation inst;
    writeFile(inst.path("a.txt"), "old a");
    writeFile(inst.path("elsewhere.txt"), "other");
    Updater &u = inst.start();
    inst.stage("a.txt", "new a");
    if (problem == "case") {
        writeFile(inst.path("A.TXT"), "old A");
        inst.stage("A.TXT", "new A");
    } else if (problem == "folder") {
        QDir().mkpath(inst.path("dir.bin"));
        inst.stage("dir.bin", "new");
    } else if (problem == "changed") {
        inst.stage("b.txt", "new b");
        // The staged copy is rewritten after staging, so it no longer has the content that was
        // verified.
        writeFile(u.stagedFiles.last().staging_path, "tampered");
    } else if (problem == "link") {
        // The link leads to a file inside the installation, so it is refused for being a link and
        // not for leading outside.
        QFile::link(inst.path("elsewhere.txt"), inst.path("link.txt"));
        inst.stage("link.txt", "new");
    }
    // Taken after the obstacle is in place, so the snapshot contains it. a.txt is staged first and
    // has no fault in three of the rows; it too must stay as it was, which shows that the whole
    // list is checked before the first replacement.
    const QMap<QString, QByteArray> before = inst.snapshot();

    QVERIFY(!u.installStagedFiles());
    QCOMPARE(inst.snapshot(), before);
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
    // A refused install drops its staged files as a finished one does.
    QVERIFY(u.stagedFiles.isEmpty());
    const bool logged = std::any_of(messages().cbegin(), messages().cend(),
                                    [&](const QString &m) { return m.startsWith(message); });
    QVERIFY2(logged, qPrintable(messages().join('\n')));
}

void UpdaterInstallTest::tooManyFilesForRecoveryAreRefused()
{
    // The reader refuses more than 10000 entries; the writer must refuse
    // them before the first file is replaced, not after a crash.
    Installation inst;
    writeFile(inst.path("a.txt"), "old a");
    Updater &u = inst.start();
    inst.stage("a.txt", "new a");
    const StagedFile first = u.stagedFiles.first();
    // With the first file this makes MaxEntries + 1 entries, one more than allowed: 10001 for a
    // limit of 10000.
    for (int i = 0; i < transactionjournal::MaxEntries; ++i) {
        StagedFile copy = first;
        // Each copy gets its own target, so the check for duplicate targets cannot be what refuses
        // the list. They share one staged file, which saves writing thousands.
        copy.target = inst.path(QStringLiteral("f%1").arg(i));
        u.stagedFiles.append(copy);
    }
    QVERIFY(!u.installStagedFiles());
    QCOMPARE(readFile(inst.path("a.txt")), QByteArray("old a"));
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
}

void UpdaterInstallTest::failedFileUndoesTheOthersInReverse()
{
    Installation inst;
    for (const char *name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        writeFile(inst.path(name), QByteArray("old ") + name);
    Updater &u = inst.start();
    for (const char *name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        inst.stage(name, QByteArray("new ") + name);
    // A backup already at the third file's backup path stops that file.
    writeFile(QDir(u.sessionDir).filePath("originals/3.txt"), "in the way");
    // Kept now because the trace lines below contain this path, while the failed install removes
    // the session.
    const QString session = u.sessionDir;
    // The trace lies beside the installation, outside the folder under test, and carries its name
    // so that two installations do not share a log.
    const QString trace = inst.path("../trace-" + QFileInfo(inst.path()).fileName());
    FileOps::setTracePath(trace);

    QVERIFY(!u.installStagedFiles());
    // The files are old for different reasons: 1 and 2 were replaced and put back, 3 was stopped
    // at its backup, and 4 and 5 were not reached.
    for (const char *name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        QCOMPARE(readFile(inst.path(name)), QByteArray("old ") + name);
    QVERIFY(messages().contains(QStringLiteral("기존 파일을 백업할 수 없습니다: %1").arg(inst.path("3.txt"))));
    QVERIFY(u.appliedFiles.isEmpty());
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));

    // The backups went back second first, then first.
    QStringList restores;
    for (const QString &line : QString::fromUtf8(readFile(trace)).split('\n')) {
        // A trace line reads "number operation source -> target", so field 1 is the operation and
        // field 2 the source. Making a backup is also a rename, but has originals/ in its target;
        // only a restore has it in the source. Splitting at blanks needs paths without any.
        if (line.section(' ', 1, 1) == "rename" && line.section(' ', 2, 2).startsWith(session + "/originals/"))
            restores << line.section(' ', 2);
    }
    QFile::remove(trace);
    QCOMPARE(restores, QStringList({session + "/originals/2.txt -> " + inst.path("2.txt"),
                                    session + "/originals/1.txt -> " + inst.path("1.txt")}));
}

void UpdaterInstallTest::newFileIsDiscardedByTheUndo()
{
    Installation inst;
    writeFile(inst.path("b.txt"), "old b");
    Updater &u = inst.start();
    inst.stage("new/a.txt", "new a");
    inst.stage("b.txt", "new b");
    // The second file changes after staging: it is caught before it moves.
    QVERIFY(u.buildJournal());
    // The journal already holds the fingerprint of "old b". The steps are called one by one here
    // because installStagedFiles() leaves no gap in which to edit the file.
    writeFile(inst.path("b.txt"), "edited b");
    QVERIFY(u.installFile(u.journal.at(0)));
    QVERIFY(!u.installFile(u.journal.at(1)));
    QVERIFY(messages().contains(QStringLiteral("교체 직전 파일 상태 또는 지문이 변경되었습니다: %1").arg(inst.path("b.txt"))));
    // Puts the recorded content back, so b.txt matches its journal entry again when the undo runs.
    writeFile(inst.path("b.txt"), "old b");
    const QString session = u.sessionDir;
    // Tracing starts only now, so the log holds the changes of the undo and none of the install.
    FileOps::setTracePath(inst.path("../trace-" + QFileInfo(inst.path()).fileName()));
    QVERIFY(u.rollbackApplied());
    const QByteArray trace = readFile(inst.path("../trace-" + QFileInfo(inst.path()).fileName()));
    QFile::remove(inst.path("../trace-" + QFileInfo(inst.path()).fileName()));
    QVERIFY(!QFileInfo::exists(inst.path("new/a.txt")));
    // An added file has no original to restore, so the undo moves it to discarded/ in the session.
    // The session is gone at the end, which leaves the trace as the only proof of that move.
    QVERIFY(trace.contains(QStringLiteral("rename %1 -> %2/discarded/new/a.txt").arg(inst.path("new/a.txt"), session).toUtf8()));
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
}

void UpdaterInstallTest::failedCommitUndoesTheWholeInstall()
{
    // Find the change that writes "committed" in a first run, then fail it.
    int commitChange = 0;
    {
        // Both halves of the test stage the same files, so the changes fall in the same order and
        // a number found here fits the second run.
        Installation inst;
        writeFile(inst.path("a.txt"), "old a");
        Updater &u = inst.start();
        inst.stage("a.txt", "new a");
        inst.stage("n/b.txt", "new b");
        const QString trace = inst.path("../trace-" + QFileInfo(inst.path()).fileName());
        FileOps::setTracePath(trace);
        // Counting starts after staging, so change 1 is the first one of the install. The second
        // run resets at the same point; otherwise the numbers would not match.
        FileOps::resetChangeCount();
        QVERIFY(u.installStagedFiles());
        for (const QString &line : QString::fromUtf8(readFile(trace)).split('\n')) {
            // The journal is committed more than once, and each match overwrites the number before
            // it, so the last one remains.
            if (line.section(' ', 1, 1) == "commit" && line.endsWith("transaction.json"))
                commitChange = line.section(' ', 0, 0).toInt(); // the last one is "committed"
        }
        QFile::remove(trace);
    }
    // 0 would mean that no commit was found in the trace, and the second run would have no change
    // to fail.
    QVERIFY(commitChange > 0);
    Installation inst;
    writeFile(inst.path("a.txt"), "old a");
    Updater &u = inst.start();
    inst.stage("a.txt", "new a");
    inst.stage("n/b.txt", "new b");
    FileOps::resetChangeCount();
    // Both files are in place when this change fails. The undo therefore has to restore a.txt and
    // take n/b.txt away again.
    FileOps::setFaultPlan(FileOps::FaultKind::Fail, commitChange);
    QVERIFY(!u.installStagedFiles());
    QVERIFY(messages().contains(QStringLiteral("완료된 업데이트 트랜잭션을 기록하지 못했습니다.")));
    QCOMPARE(readFile(inst.path("a.txt")), QByteArray("old a"));
    QVERIFY(!QFileInfo::exists(inst.path("n/b.txt")));
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
}

QTEST_MAIN(UpdaterInstallTest)
#include "tst_updaterinstall.moc"
