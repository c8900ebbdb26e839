// Start-up recovery of the sessions an earlier run left behind.

#include "InstallFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace fixture;

namespace {

// Each old and new text is 5 bytes long, so a size alone cannot tell the versions apart and the
// hash has to decide. There is no old text for sub/c.txt because that file is new in the update.
const QByteArray kOldA = "old a", kNewA = "new a", kOldB = "old b", kNewB = "new b", kNewC = "new c";

// Uses the updater's own serializer, so these journals have the form a real run leaves behind. The
// damaged ones in refusesAndKeepsEverything_data() are written by hand instead.
QByteArray journalText(const QString &state, const QString &installId, const QVector<JournalEntry> &entries)
{
    return transactionjournal::serialize(state, installId, entries);
}

// Two replaced files and one new one. The null original of sub/c.txt means that nothing was there
// before, so undoing it means removing the file and not restoring one.
QVector<JournalEntry> threeEntries()
{
    return {journalEntry("a.txt", &kOldA, kNewA), journalEntry("b.txt", &kOldB, kNewB),
            journalEntry("sub/c.txt", nullptr, kNewC)};
}

} // namespace

// The tests plant on disk what an interrupted run would leave, then start an updater on that
// folder. Recovery runs during the start, and its outcome is read from `failed`, the files and the
// recorded messages. A session is undone, confirmed, discarded or refused, and a refused one must
// stay complete. Each test has its own Installation, but fault plan and trace path in FileOps are
// shared by the process and must be reset after use.
class UpdaterRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    // Has to run before the first test, since several of them look for their text in messages().
    void initTestCase() { recordMessagesAndBoxes(); }

    void nothingToRecover();
    void sessionWithoutJournal();
    void removesOnlyTheEmptyFoldersItsRunMade();
    void undoesAnInterruptedInstall_data();
    void undoesAnInterruptedInstall();
    void undoCutShortAtEveryChangeFinishesLater();
    void confirmsFinishedSessions_data();
    void confirmsFinishedSessions();
    void refusesAndKeepsEverything_data();
    void refusesAndKeepsEverything();
    void firstFailingSessionStopsTheRest();
    void setAsideSessionIsRemovedWithoutJudging();

private:
    // The installation after a run that crashed with the journal in
    // `state`: a.txt replaced, b.txt and sub/c.txt not yet.
    void crashedInstall(Installation &inst, const QString &session, const QString &state);
};

// The journal lists all three files as planned changes and does not say how far the run got, so
// recovery has to find that out from the files themselves. a.txt is new with its original in the
// backup, b.txt is still old with its download waiting, and sub/c.txt does not exist. user.txt is
// in no journal entry and must never change.
void UpdaterRecoveryTest::crashedInstall(Installation &inst, const QString &session, const QString &state)
{
    const QString dir = inst.backupRoot() + "/" + session;
    writeFile(inst.path("a.txt"), kNewA);
    writeFile(dir + "/originals/a.txt", kOldA);
    writeFile(inst.path("b.txt"), kOldB);
    writeFile(inst.path("user.txt"), "mine");
    writeFile(dir + "/downloads/2-x.download", kNewB);
    // The id belongs to this installation path; a journal with another id is refused, as the
    // "another installation" row shows.
    writeFile(dir + "/transaction.json", journalText(state, installIdFor(inst.path()), threeEntries()));
}

void UpdaterRecoveryTest::nothingToRecover()
{
    Installation inst;
    Updater &u = inst.start();
    QVERIFY(!u.failed);
    // A plain file in the backup root is no session: it and the root stay.
    writeFile(inst.backupRoot() + "/note", "x");
    // Called directly, because the start above found no backup root and had nothing to do.
    QVERIFY(u.recoverPendingSessions(inst.backupRoot()));
    QCOMPARE(readFile(inst.backupRoot() + "/note"), QByteArray("x"));
}

void UpdaterRecoveryTest::sessionWithoutJournal()
{
    Installation inst;
    // Only a download, no originals: the run had not replaced anything yet, so the session can be
    // dropped without a journal.
    writeFile(inst.backupRoot() + "/session-1-1/downloads/1-x.download", "partial");
    Updater &u = inst.start();
    QVERIFY(!u.failed);
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));

    // Backups without a journal are never guessed at.
    writeFile(inst.backupRoot() + "/session-1-2/originals/a.txt", kOldA);
    // With an original in the session the missing journal is a failure, because that copy may be
    // the only one left.
    QVERIFY(!u.recoverPendingSessions(inst.backupRoot()));
    QVERIFY(messages().contains(
        QStringLiteral("저널이 없는 원본 백업을 보존합니다: %1").arg(inst.backupRoot() + "/session-1-2")));
    QCOMPARE(readFile(inst.backupRoot() + "/session-1-2/originals/a.txt"), kOldA);
}

void UpdaterRecoveryTest::removesOnlyTheEmptyFoldersItsRunMade()
{
    // A run cut short while downloading had recorded the folders it made.
    // Of the folders its record names, only those below the installation,
    // reached through no link and left empty go.
    Installation inst;
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(inst.path("fresh/deeper")));
    writeFile(inst.path("kept/user.txt"), "mine");
    QVERIFY(QDir().mkpath(inst.path("mine")));
    QVERIFY(QDir().mkpath(outside.filePath("empty")));
    QVERIFY(QDir().mkpath(outside.filePath("absolute")));
    QVERIFY(QFile::link(outside.path(), inst.path("linked")));
    // Its path starts with the complete installation path, so a comparison of plain text prefixes
    // would take it for a folder inside.
    const QString sibling = inst.path() + "-sibling";
    QVERIFY(QDir().mkpath(sibling));
    // Parents come before their children here, so "fresh" can go only if "fresh/deeper" is removed
    // first. "kept" is not empty, and "linked" is a link that also leads to "linked/empty". The
    // next two lie outside, one by a relative and one by an absolute path. The last names an empty
    // folder inside the installation but gets there through "..", which is enough to leave it
    // alone.
    const QStringList record{"fresh", "fresh/deeper", "kept", "linked/empty", "linked",
                             "../" + QFileInfo(sibling).fileName(), outside.filePath("absolute"),
                             "fresh/../mine"};
    writeFile(inst.backupRoot() + "/session-1-1/downloads/1-x.download", "partial");
    writeFile(inst.backupRoot() + "/session-1-1/created-folders", (record.join('\n') + '\n').toUtf8());

    Updater &u = inst.start();
    QVERIFY(!u.failed);
    QVERIFY(!QFileInfo::exists(inst.path("fresh")));
    QCOMPARE(readFile(inst.path("kept/user.txt")), QByteArray("mine"));
    QVERIFY(QFileInfo(inst.path("mine")).isDir());
    QVERIFY(QFileInfo(inst.path("linked")).isSymLink());
    QVERIFY(QFileInfo(outside.filePath("empty")).isDir());
    QVERIFY(QFileInfo(outside.filePath("absolute")).isDir());
    QVERIFY(QFileInfo(sibling).isDir());
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
    // The sibling is not below the installation folder, so the test removes it itself.
    QDir(sibling).removeRecursively();
}

// A crash during the undo leaves the same work as a crash during the installation, so both states
// must lead to the same result.
void UpdaterRecoveryTest::undoesAnInterruptedInstall_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("installing") << "installing";
    QTest::newRow("recovering") << "recovering";
}

void UpdaterRecoveryTest::undoesAnInterruptedInstall()
{
    QFETCH(QString, state);
    Installation inst;
    crashedInstall(inst, "session-7-7", state);
    // Lies beside the installation, so the trace does not become part of what is recovered, and
    // carries the folder's name so that two installations do not share one file.
    const QString trace = inst.path("../trace-" + QFileInfo(inst.path()).fileName());
    FileOps::setTracePath(trace);
    Updater &u = inst.start();
    // Switched off right after the start, so the trace holds only the changes made by recovery.
    FileOps::setTracePath(QString());
    QVERIFY(!u.failed);
    QCOMPARE(readFile(inst.path("a.txt")), kOldA);
    QCOMPARE(readFile(inst.path("b.txt")), kOldB);
    QVERIFY(!QFileInfo::exists(inst.path("sub/c.txt")));
    QCOMPARE(readFile(inst.path("user.txt")), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
    // The journal went to "recovering" before anything moved, then to
    // "recovered"; the new a.txt was moved aside before its backup returned.
    const QStringList lines = QString::fromUtf8(readFile(trace)).split('\n', Qt::SkipEmptyParts);
    QFile::remove(trace);
    QStringList ops;
    // The second field of a trace line is the operation and the third the path, of which only the
    // file name is kept: a move of ".../a.txt" becomes "rename a.txt". Fields are split at spaces,
    // so a path with a space would be cut short.
    for (const QString &line : lines)
        ops << line.section(' ', 1, 1) + " " + QFileInfo(line.section(' ', 2, 2)).fileName();
    const int recovering = ops.indexOf("commit transaction.json");
    const int aside = ops.indexOf("rename a.txt");
    // indexOf() gives -1 for a missing entry, so this also fails if either step did not happen at
    // all.
    QVERIFY(recovering >= 0 && aside > recovering);
    // Searches after the first commit for the one that marks the undo as done. Written any
    // earlier, it would declare files restored that a crash could still leave new.
    QVERIFY(ops.indexOf("commit transaction.json", recovering + 1) > aside);
}

// Round n makes the n-th change fail in a fresh installation, which covers an interruption at
// every step of the undo. The loop ends with the first n that is larger than the number of
// changes, because the fault is then never reached.
void UpdaterRecoveryTest::undoCutShortAtEveryChangeFinishesLater()
{
    for (int n = 1;; ++n) {
        Installation inst;
        crashedInstall(inst, "session-7-7", "installing");
        FileOps::resetChangeCount();
        FileOps::setFaultPlan(FileOps::FaultKind::Fail, n);
        Updater &first = inst.start();
        // Read before the plan is cleared and before the second start, so the count covers the
        // first attempt only.
        const bool faultHit = FileOps::changeCount() >= n;
        FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
        if (!faultHit) {
            QVERIFY(!first.failed);
            // Keeps the test from passing without having tested anything: if changes were no
            // longer counted, the loop would end at n = 1.
            QVERIFY2(n > 5, "the undo makes several changes");
            break;
        }
        // Whatever the first attempt did, no original is lost ...
        const bool oldA = readFile(inst.path("a.txt")) == kOldA
            || readFile(inst.backupRoot() + "/session-7-7/originals/a.txt") == kOldA
            || readFile(inst.backupRoot() + "/finished-session-7-7/originals/a.txt") == kOldA;
        // The original may be back in place, still in the session, or in the session after it was
        // renamed with the "finished-" prefix. One of the three must hold it, whichever step
        // failed.
        QVERIFY2(oldA, qPrintable(QStringLiteral("fault at change %1").arg(n)));
        // ... and the next start finishes the job.
        Updater &second = inst.start();
        QVERIFY2(!second.failed, qPrintable(QStringLiteral("fault at change %1: %2").arg(n).arg(messages().join('\n'))));
        QCOMPARE(readFile(inst.path("a.txt")), kOldA);
        QCOMPARE(readFile(inst.path("b.txt")), kOldB);
        QVERIFY(!QFileInfo::exists(inst.path("sub/c.txt")));
        QCOMPARE(readFile(inst.path("user.txt")), QByteArray("mine"));
        QVERIFY2(!QFileInfo::exists(inst.backupRoot()), qPrintable(QStringLiteral("fault at change %1").arg(n)));
    }
}

// A finished session is accepted only if the files match its state: the new ones after
// "committed", the old ones after "recovered". In the second row only a.txt differs, and one file
// is enough to refuse.
void UpdaterRecoveryTest::confirmsFinishedSessions_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("filesNew");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("committed, files new") << "committed" << true << true;
    QTest::newRow("committed, file edited since") << "committed" << false << false;
    QTest::newRow("recovered, files old") << "recovered" << false << true;
    QTest::newRow("recovered, files new") << "recovered" << true << false;
}

void UpdaterRecoveryTest::confirmsFinishedSessions()
{
    QFETCH(QString, state);
    QFETCH(bool, filesNew);
    QFETCH(bool, accepted);
    Installation inst;
    const QString dir = inst.backupRoot() + "/session-3-3";
    writeFile(inst.path("a.txt"), filesNew ? kNewA : kOldA);
    writeFile(inst.path("b.txt"), filesNew ? kNewB : kOldB);
    if (filesNew)
        writeFile(inst.path("sub/c.txt"), kNewC);
    // Replaces the old files written above, so that a.txt is the only mismatch and the message
    // checked below has to name it.
    if (state == "committed" && !filesNew) {
        writeFile(inst.path("a.txt"), "edited by hand");
        writeFile(inst.path("b.txt"), kNewB);
        writeFile(inst.path("sub/c.txt"), kNewC);
    }
    writeFile(dir + "/originals/a.txt", kOldA);
    writeFile(dir + "/transaction.json", journalText(state, installIdFor(inst.path()), threeEntries()));
    const QMap<QString, QByteArray> before = inst.snapshot();

    Updater &u = inst.start();
    QCOMPARE(!u.failed, accepted);
    // No installed file changes, whether the session is accepted or not. The snapshot has to leave
    // out the backup folder, because accepted sessions are deleted from it and the comparison
    // still holds.
    QCOMPARE(inst.snapshot(), before);
    // An accepted session is removed, a refused one stays with its originals.
    QCOMPARE(QFileInfo::exists(dir), !accepted);
    if (state == "committed" && !accepted)
        QVERIFY(messages().contains(QStringLiteral("완료된 업데이트 파일 지문이 다릅니다: %1").arg(inst.path("a.txt"))));
}

// Each row starts from a journal that would be accepted and spoils one part of it, so a refusal
// can be traced to that part. Damage to the whole document has a message of its own; for a bad
// entry the test only expects the failure.
void UpdaterRecoveryTest::refusesAndKeepsEverything_data()
{
    QTest::addColumn<QByteArray>("journal"); // "%ID%" stands for this installation's id
    QTest::addColumn<QString>("message");    // empty: no message of its own
    const QString format = QStringLiteral("업데이트 트랜잭션 저널 형식이 올바르지 않습니다: ");
    // The sizes are strings, not numbers; the text "5" is the length of both contents. The rows
    // below change this template by replacing text, so its spelling has to match theirs exactly.
    const QString entry = QStringLiteral(
        R"({"relative_path":"a.txt","had_original":true,"original_size":"5","original_sha256":"%1","new_size":"5","new_sha256":"%2"})")
                              .arg(sha256(kOldA), sha256(kNewA));
    const auto doc = [&](const QString &header, const QString &entries) {
        return QStringLiteral("{%1,\"entries\":[%2]}").arg(header, entries).toUtf8();
    };
    // The id depends on a folder that does not exist while the rows are built, so the test fills
    // it in later.
    const QString header = R"("format":1,"state":"installing","installation_id":"%ID%")";
    QTest::newRow("not JSON") << QByteArray("{\"format\":") << "업데이트 트랜잭션 저널이 손상되었습니다: ";
    QTest::newRow("not an object") << QByteArray("[1]") << "업데이트 트랜잭션 저널이 손상되었습니다: ";
    QTest::newRow("format as a string") << doc(R"("format":"1","state":"installing","installation_id":"%ID%")", entry)
                                        << format;
    QTest::newRow("format 2") << doc(R"("format":2,"state":"installing","installation_id":"%ID%")", entry) << format;
    QTest::newRow("another installation") << doc(QString(header).replace("%ID%", QString(64, 'a')), entry) << format;
    QTest::newRow("unknown state") << doc(R"("format":1,"state":"done","installation_id":"%ID%")", entry) << format;
    QTest::newRow("no entries") << doc(header, "") << format;
    QStringList many;
    // The names run from f0 to f10000 and are all different, so the number of entries is what gets
    // refused and not a duplicate.
    for (int i = 0; i < 10001; ++i)
        many << QString(entry).replace("a.txt", QStringLiteral("f%1").arg(i));
    QTest::newRow("10001 entries") << doc(header, many.join(',')) << format;
    QTest::newRow("traversal") << doc(header, QString(entry).replace("a.txt", "../a.txt")) << QString();
    QTest::newRow("into the backup root")
        << doc(header, QString(entry).replace("a.txt", ".tarvex-updater-backup/x")) << QString();
    // Paths that differ only in letter case count as the same file, even where the file system
    // could hold both.
    QTest::newRow("duplicate in another case")
        << doc(header, entry + "," + QString(entry).replace("a.txt", "A.TXT")) << QString();
    QTest::newRow("size as a fraction") << doc(header, QString(entry).replace("\"new_size\":\"5\"", "\"new_size\":5.5"))
                                        << QString();
    QTest::newRow("negative new size") << doc(header, QString(entry).replace("\"new_size\":\"5\"", "\"new_size\":\"-1\""))
                                       << QString();
    QTest::newRow("short hash") << doc(header, QString(entry).replace(sha256(kNewA), "abc")) << QString();
    QTest::newRow("had_original as text")
        << doc(header, QString(entry).replace("\"had_original\":true", "\"had_original\":\"true\"")) << QString();
    // The entry contradicts itself: it says there was no original but still gives a size of 5 and
    // a hash for one.
    QTest::newRow("new file with an old size")
        << doc(header, QString(entry).replace("\"had_original\":true", "\"had_original\":false")) << QString();
}

void UpdaterRecoveryTest::refusesAndKeepsEverything()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, message);
    Installation inst;
    const QString dir = inst.backupRoot() + "/session-5-5";
    writeFile(inst.path("a.txt"), kNewA);
    writeFile(dir + "/originals/a.txt", kOldA);
    // replace() changes `journal` itself, so the comparison further down uses the text with the id
    // filled in, exactly as it was written to disk.
    writeFile(dir + "/transaction.json", journal.replace("%ID%", installIdFor(inst.path()).toUtf8()));
    const QMap<QString, QByteArray> before = inst.snapshot();

    Updater &u = inst.start();
    QVERIFY(u.failed);
    QCOMPARE(inst.snapshot(), before);
    QCOMPARE(readFile(dir + "/originals/a.txt"), kOldA);
    // Byte for byte the same: a refused journal is neither rewritten nor moved to another state,
    // so it stays available for a look by hand.
    QCOMPARE(readFile(dir + "/transaction.json"), journal);
    if (!message.isEmpty())
        QVERIFY2(messages().contains(message + dir + "/transaction.json"), qPrintable(messages().join('\n')));
}

void UpdaterRecoveryTest::firstFailingSessionStopsTheRest()
{
    Installation inst;
    writeFile(inst.backupRoot() + "/session-1-1/originals/x", "no journal");
    crashedInstall(inst, "session-2-2", "installing");
    Updater &u = inst.start();
    QVERIFY(u.failed);
    // Sessions are handled in order and the first failure ends recovery. The second session could
    // have been undone, which would have brought back the old a.txt.
    QCOMPARE(readFile(inst.path("a.txt")), kNewA); // the second session was not looked at
    QVERIFY(QFileInfo::exists(inst.backupRoot() + "/session-2-2/transaction.json"));

    // A session folder that is a link stops the start, even pointing inside.
    Installation linked;
    QDir().mkpath(linked.path("inside"));
    QDir().mkpath(linked.backupRoot());
    QVERIFY(QFile::link(linked.path("inside"), linked.backupRoot() + "/session-1-1"));
    QVERIFY(linked.start().failed);
    QVERIFY(messages().contains(
        QStringLiteral("안전하지 않은 백업 세션을 발견했습니다: %1").arg(linked.backupRoot() + "/session-1-1")));

    // Two good sessions: both go, and so does the root.
    Installation two;
    crashedInstall(two, "session-1-1", "installing");
    writeFile(two.backupRoot() + "/session-2-2/downloads/1-x.download", "partial");
    // An undone session and a discarded one in the same start: success with the first must not end
    // the loop before the second is handled.
    QVERIFY(!two.start().failed);
    QVERIFY(!QFileInfo::exists(two.backupRoot()));
}

void UpdaterRecoveryTest::setAsideSessionIsRemovedWithoutJudging()
{
    // A committed session whose clean-up was cut short and whose file was
    // changed since (a post-update program rewrote it) must not block
    // every later start.
    Installation inst;
    writeFile(inst.path("a.txt"), "rewritten by the program");
    // The "finished-" prefix marks a session whose outcome was already settled, so only its
    // removal is left.
    const QString dir = inst.backupRoot() + "/finished-session-4-4";
    writeFile(dir + "/originals/a.txt", kOldA);
    // Under a plain session name this journal would be refused, because a.txt no longer matches
    // it; see the row "committed, file edited since".
    writeFile(dir + "/transaction.json",
              journalText("committed", installIdFor(inst.path()), {journalEntry("a.txt", &kOldA, kNewA)}));
    Updater &u = inst.start();
    QVERIFY(!u.failed);
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
    QCOMPARE(readFile(inst.path("a.txt")), QByteArray("rewritten by the program"));

    // In process: a cleanup that fails right after the set-aside leaves a
    // folder the next start removes.
    writeFile(inst.path("b.txt"), kOldB);
    Updater &run = inst.start();
    // Staging, installing and cleaning up have to follow in this order; the clean-up is the step
    // cut short here.
    inst.stage("b.txt", kNewB);
    QVERIFY(run.installStagedFiles());
    FileOps::resetChangeCount();
    // The counter was reset after the installation, so 1 falls into the clean-up and not into the
    // replacing of b.txt.
    FileOps::setFaultPlan(FileOps::FaultKind::Fail, 1);
    run.cleanupSession();
    FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
    // Makes sure the fault really left something behind; otherwise the last start would have
    // nothing to prove.
    QVERIFY(QFileInfo::exists(inst.backupRoot()));
    // Now b.txt matches neither its old nor its new fingerprint, so the start can succeed only if
    // it removes the leftover without comparing files.
    writeFile(inst.path("b.txt"), "rewritten");
    QVERIFY(!inst.start().failed);
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
}

QTEST_MAIN(UpdaterRecoveryTest)
#include "tst_updaterrecovery.moc"
