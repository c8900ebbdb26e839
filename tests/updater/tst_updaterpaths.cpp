// Path rules of the updater: names, relative paths, containment in the
// installation folder, safe tree removal and file fingerprints.

#include "FileOps.h"
#include "Fingerprint.h"
#include "PathSafety.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

using testfiles::sha256;
using testfiles::writeFile;

} // namespace

// Qt Test runs each private slot as its own test, and a slot with a "_data" partner runs once per
// row. The slots share no fields: the name and path rules are checked on strings alone, while the
// containment, removal and fingerprint tests build a real tree in their own QTemporaryDir. Real
// links are needed there because a path can look right as text and still lead elsewhere. The fault
// plan of FileOps does outlive a slot, so the slot that sets it must also lift it.
class UpdaterPathsTest : public QObject {
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
    void dotDotComponent_data();
    void dotDotComponent();
    void normalizeRelative_data();
    void normalizeRelative();
    void containment_data();
    void containment();
    void containmentRefusesLinksOnTheWay();
    void provenFoldersUntilTheRunMovesThem();
    void removeTreeRefusesLinks_data();
    void removeTreeRefusesLinks();
    void removeTreeDepthLimit();
    void removeTreeReportsWhatStayed();
    void fingerprints();
    void runningDigestOnItsWorker();
};

// Device names are judged by the part before the first dot, in any letter case: "aux.tar.gz" is
// refused for "aux", while "nul1.txt" passes because "nul1" is not "nul". The number matters as
// well: COM0 and LPT0 pass, but the superscript one in "COM¹" counts as a digit.
void UpdaterPathsTest::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    const QList<QPair<QString, bool>> cases = {
        {"a b", true}, {"COM0", true}, {"CONFIG.SYS", true}, {"nul1.txt", true},
        {".hidden", true}, {"LPT0.log", true}, {"tool.exe", true},
        {"con", false}, {"Con.txt", false}, {"aux.tar.gz", false}, {QString::fromUtf8("COM¹"), false},
        {"lpt3", false}, {"CONIN$", false}, {"conout$.log", false}, {"name.", false},
        {"name ", false}, {"a|b", false}, {"a?b", false}, {"a\tb", false}, {"a:b", false},
        {"a/b", false}, {"a\\b", false}, {"a*b", false}, {"a<b", false}, {"a\"b", false},
        {"", false}, {".", false}, {"..", false},
    };
    // The empty name gets a visible label, as a row without a tag could not be told apart in the
    // test output.
    for (const auto &c : cases)
        QTest::newRow(qPrintable(c.first.isEmpty() ? QStringLiteral("<empty>") : c.first))
            << c.first << c.second;
}

void UpdaterPathsTest::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeFileName(name), safe);
}

// Only a whole part equal to ".." counts, so "a/b.." gives false. The slash is the only separator
// here: "a\..\b" is one long part and gives false, while normalizeRelativePath() refuses the same
// text because it turns backslashes into slashes.
void UpdaterPathsTest::dotDotComponent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::newRow("a/../b") << "a/../b" << true;
    QTest::newRow("..") << ".." << true;
    QTest::newRow("trailing") << "a/.." << true;
    QTest::newRow("..a/b") << "..a/b" << false;
    QTest::newRow("a/b..") << "a/b.." << false;
    QTest::newRow("backslashes") << "a\\..\\b" << false;
}

void UpdaterPathsTest::dotDotComponent()
{
    QFETCH(QString, path);
    QFETCH(bool, result);
    QCOMPARE(hasDotDotComponent(path), result);
}

// The updater's own names are reserved only as the first part, in any letter case; deeper down
// they are ordinary names. A single bad part refuses the whole path, as "bin/nul.txt" shows.
// Refused rows carry an empty "normalized" value that is not compared.
void UpdaterPathsTest::normalizeRelative_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("backslash separators") << "bin\\tool.exe" << true << "bin/tool.exe";
    QTest::newRow("plain") << "a/b/c.txt" << true << "a/b/c.txt";
    QTest::newRow("backup root below first part") << "x/.tarvex-updater-backup" << true
                                                  << "x/.tarvex-updater-backup";
    QTest::newRow("leading slash") << "/bin/a" << false << "";
    QTest::newRow("leading backslash") << "\\bin\\a" << false << "";
    QTest::newRow("drive letter") << "C:x" << false << "";
    QTest::newRow("double slash") << "a//b" << false << "";
    QTest::newRow("dot part") << "a/./b" << false << "";
    QTest::newRow("trailing slash") << "a/" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("dot dot") << "a/../b" << false << "";
    QTest::newRow("dot dot via backslash") << "a\\..\\b" << false << "";
    QTest::newRow("backup root") << ".tarvex-updater-backup/x" << false << "";
    QTest::newRow("backup root other case") << ".TARVEX-Updater-Backup/x" << false << "";
    QTest::newRow("fault plan") << ".tarvex-updater-fault-plan" << false << "";
    QTest::newRow("fault plan deeper is fine") << "x/.tarvex-updater-fault-plan" << true
                                               << "x/.tarvex-updater-fault-plan";
    QTest::newRow("reserved name") << "bin/nul.txt" << false << "";
}

void UpdaterPathsTest::normalizeRelative()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QString, normalized);
    // The marker text shows whether a refusing call wrote to its output: callers can rely on the
    // old value staying when the result is false.
    QString result = QStringLiteral("untouched");
    QCOMPARE(normalizeRelativePath(path, &result), ok);
    if (ok)
        QCOMPARE(result, normalized);
    else
        QCOMPARE(result, QStringLiteral("untouched"));
    // Without an output the call fails even for a good path such as "a/b/c.txt".
    QVERIFY(!normalizeRelativePath(path, nullptr));
}

void UpdaterPathsTest::containment_data()
{
    QTest::addColumn<QString>("relative"); // to the parent of the installation folder
    QTest::addColumn<bool>("inside");
    QTest::newRow("the folder itself") << "inst" << true;
    QTest::newRow("a file in it") << "inst/a.txt" << true;
    // Files are checked before their folders are made, so missing parts must not count against a
    // path.
    QTest::newRow("folders not created yet") << "inst/new/deeper/x.bin" << true;
    // A plain text comparison would let this through, since "inst2/a.txt" starts with "inst"; the
    // match has to end at a folder boundary.
    QTest::newRow("sibling with the same prefix") << "inst2/a.txt" << false;
    QTest::newRow("parent") << "." << false;
    // The text starts with "inst/", but the path ends in the sibling folder.
    QTest::newRow("dot dot out") << "inst/../inst2/a.txt" << false;
    // Linux names are case-sensitive: this is another folder.
    QTest::newRow("other letter case") << "INST/a.txt" << false;
}

void UpdaterPathsTest::containment()
{
    QFETCH(QString, relative);
    QFETCH(bool, inside);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("inst"));
    QVERIFY(QDir(dir.path()).mkpath("inst2"));
    // The other-case folder really exists, so its refusal cannot come from a missing folder.
    QVERIFY(QDir(dir.path()).mkpath("INST"));
    const QString root = dir.filePath("inst");
    QCOMPARE(isInsideFolder(root, dir.filePath(relative)), inside);
}

void UpdaterPathsTest::containmentRefusesLinksOnTheWay()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("inst");
    QVERIFY(QDir().mkpath(root + "/sub"));
    QVERIFY(QDir().mkpath(dir.filePath("outside")));
    writeFile(root + "/sub/file.txt", "x");
    // A link inside that points back inside is still refused, for the link
    // itself and for everything reached through it.
    QVERIFY(QFile::link(root + "/sub", root + "/loop"));
    QVERIFY(!isInsideFolder(root, root + "/loop"));
    QVERIFY(!isInsideFolder(root, root + "/loop/file.txt"));
    // The last two parts do not exist yet, so the link is found only by looking at the existing
    // folders above them.
    QVERIFY(!isInsideFolder(root, root + "/loop/new/file.txt"));
    // A link leading outside, and a dangling one.
    QVERIFY(QFile::link(dir.filePath("outside"), root + "/out"));
    QVERIFY(!isInsideFolder(root, root + "/out/x"));
    QVERIFY(QFile::link(dir.filePath("missing"), root + "/dangling"));
    // An ordinary existence test follows the link and reports nothing there, which would make it
    // look like a file still to be created.
    QVERIFY(!isInsideFolder(root, root + "/dangling"));
    // Links lying next to a path do not spoil it; only those on the way count.
    QVERIFY(isInsideFolder(root, root + "/sub/file.txt"));

    // The installation folder reached through a link of its own resolves to
    // the same place and keeps working.
    QVERIFY(QFile::link(root, dir.filePath("alias")));
    QVERIFY(isInsideFolder(dir.filePath("alias"), dir.filePath("alias") + "/sub/file.txt"));
}

void UpdaterPathsTest::provenFoldersUntilTheRunMovesThem()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("inst");
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(root + "/sub/inner"));
    QVERIFY(QDir().mkpath(outside));
    ResolvedFolderScope run(root);
    // This proves "sub" and "sub/inner" while the scope is alive. The refusals below therefore
    // also show that no answer remembered from here outlives a change.
    QVERIFY(isInsideFolder(root, root + "/sub/inner/file.txt"));

    // A proven folder the run renames, or removes, is proven afresh: a link
    // put in its place is refused.
    QVERIFY(FileOps::rename(root + "/sub", root + "/moved"));
    QVERIFY(QFile::link(outside, root + "/sub"));
    // "sub" now leads to the outside folder. An answer kept from the first check would still say
    // true.
    QVERIFY(!isInsideFolder(root, root + "/sub/inner/file.txt"));
    QVERIFY(!isInsideFolder(root, root + "/sub"));
    QVERIFY(isInsideFolder(root, root + "/moved/inner/file.txt"));
    // The folder is empty because file.txt in it was only asked about and not written.
    QVERIFY(FileOps::removeEmptyFolder(root + "/moved/inner"));
    QVERIFY(QFile::link(outside, root + "/moved/inner"));
    QVERIFY(!isInsideFolder(root, root + "/moved/inner/file.txt"));

    // The path itself is asked about every time, also in a proven folder.
    writeFile(root + "/moved/file.txt", "x");
    QVERIFY(isInsideFolder(root, root + "/moved/file.txt"));
    // Removed with QFile and not through FileOps: the folder "moved" stays as it was, and only the
    // last part of the path changes from a file to a link.
    QVERIFY(QFile::remove(root + "/moved/file.txt"));
    QVERIFY(QFile::link(outside, root + "/moved/file.txt"));
    QVERIFY(!isInsideFolder(root, root + "/moved/file.txt"));
}

void UpdaterPathsTest::removeTreeRefusesLinks_data()
{
    QTest::addColumn<QString>("linkTarget"); // relative to the temporary folder
    QTest::newRow("link to a file outside") << "outside.txt";
    // Following this link would not leave the installation, yet the tree is refused all the same.
    QTest::newRow("link to a folder inside") << "inst/tree/a";
    QTest::newRow("dangling link") << "missing";
}

void UpdaterPathsTest::removeTreeRefusesLinks()
{
    QFETCH(QString, linkTarget);
    QTemporaryDir dir;
    const QString root = dir.filePath("inst");
    writeFile(root + "/tree/a/one.txt", "1");
    writeFile(root + "/tree/two.txt", "2");
    writeFile(dir.filePath("outside.txt"), "keep");
    // The files come first, as the link needs the folder "tree/a" to exist.
    QVERIFY(QFile::link(dir.filePath(linkTarget), root + "/tree/a/link"));

    // The link sits in "tree/a", but two.txt beside that folder must survive too: a refusal
    // removes nothing, not even the part of the tree that holds no link.
    QVERIFY(!removeTreeSafely(root, root + "/tree"));
    QVERIFY(QFile::exists(root + "/tree/a/one.txt"));
    QVERIFY(QFile::exists(root + "/tree/two.txt"));
    // isSymLink() looks at the link itself; exists() would follow it and report false in the
    // dangling row.
    QVERIFY(QFileInfo(root + "/tree/a/link").isSymLink());
    QVERIFY(QFile::exists(dir.filePath("outside.txt")));

    // A start folder that is itself a link, or lies outside, is refused too.
    QVERIFY(!removeTreeSafely(root, root + "/tree/a/link"));
    // The parent holds the installation folder but does not lie in it, so it is refused as a
    // start.
    QVERIFY(!removeTreeSafely(root, dir.path()));
    QVERIFY(QFile::exists(dir.filePath("outside.txt")));
}

void UpdaterPathsTest::removeTreeDepthLimit()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("inst");
    // Puts leaf.txt at the end of a chain of `levels` nested folders below `name`. A failing
    // QVERIFY in here leaves only the lambda; the failure is recorded and the test goes on.
    const auto makeChain = [&](const QString &name, int levels) {
        QString path = root + "/" + name;
        for (int i = 0; i < levels; ++i)
            path += "/d";
        QVERIFY(QDir().mkpath(path));
        writeFile(path + "/leaf.txt", "x");
    };
    // The two chains stand on either side of the limit: 64 levels below the start folder are
    // removed, 65 are refused.
    makeChain("deep", 65);
    makeChain("ok", 64);
    QVERIFY(!removeTreeSafely(root, root + "/deep"));
    QVERIFY(QFileInfo::exists(root + "/deep/d"));
    QVERIFY(removeTreeSafely(root, root + "/ok"));
    QVERIFY(!QFileInfo::exists(root + "/ok"));
}

void UpdaterPathsTest::removeTreeReportsWhatStayed()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("inst");
    writeFile(root + "/tree/a/one.txt", "1");
    writeFile(root + "/tree/b/two.txt", "2");
    writeFile(root + "/tree/three.txt", "3");

    // The first removal fails; the others still happen.
    FileOps::resetChangeCount();
    // The plan counts changes made through FileOps, and earlier tests make some as well. With the
    // count reset just before, 1 means the first removal in this tree.
    FileOps::setFaultPlan(FileOps::FaultKind::Fail, 1);
    const bool removed = removeTreeSafely(root, root + "/tree");
    // Lifted before anything is checked: a failing QVERIFY returns at once and would leave the
    // plan active for the tests that follow.
    FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
    QVERIFY(!removed);

    const QStringList files = {root + "/tree/a/one.txt", root + "/tree/b/two.txt",
                               root + "/tree/three.txt"};
    // Which file is tried first depends on the order the tree is walked in, so the survivors are
    // collected instead of expecting a certain one.
    QStringList left;
    for (const QString &f : files) {
        if (QFile::exists(f))
            left << f;
    }
    // This also guards the next check, since a mismatch returns before first() is called on an
    // empty list.
    QCOMPARE(left.size(), 1);
    // The folders holding the file that stayed are still there.
    QVERIFY(QFileInfo(left.first()).absoluteDir().exists());
    QVERIFY(QFileInfo::exists(root + "/tree"));
}

void UpdaterPathsTest::fingerprints()
{
    QTemporaryDir dir;
    const QByteArray content = "updater content\n";
    const QString file = dir.filePath("file.bin");
    writeFile(file, content);
    QCOMPARE(fileMd5Hex(file),
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    QCOMPARE(fileSha256Hex(file), sha256(content));
    // Upper-case hex digits match as well, so the letter case of a checksum does not matter.
    QVERIFY(matchesFingerprint(file, content.size(), sha256(content).toUpper()));
    QVERIFY(!matchesFingerprint(file, content.size() + 1, sha256(content)));
    // A negative size does not mean "any size": it is a mismatch even with the right checksum.
    QVERIFY(!matchesFingerprint(file, -1, sha256(content)));
    QVERIFY(!matchesFingerprint(file, content.size(), sha256("other")));
    QVERIFY(fileMd5Hex(dir.filePath("missing")).isEmpty());
    // Read ahead on a worker, taken later.
    const fingerprint::PendingFile ahead(file, fingerprint::Md5 | fingerprint::Sha256);
    QCOMPARE(ahead.result().md5, fileMd5Hex(file));
    QCOMPARE(ahead.result().sha256, sha256(content));
    // A PendingFile made without a file answers with a failed result instead of waiting for work
    // that was not started.
    QVERIFY(!fingerprint::PendingFile().result().ok);

    // A folder of the right name is no match.
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(fileSha256Hex(dir.filePath("folder")).isEmpty());
    QVERIFY(!matchesFingerprint(dir.filePath("folder"), 0, sha256("")));

    // A FIFO is refused at once instead of blocking the updater.
    const QString fifo = dir.filePath("fifo");
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(fileMd5Hex(fifo).isEmpty());
    QVERIFY(fileSha256Hex(fifo).isEmpty());
    QVERIFY(!matchesFingerprint(fifo, 0, sha256("")));

    // The existence test counts a dangling link.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    QVERIFY(existsOrLink(dir.filePath("dangling")));
    // The target of the link was not created: the link counts, its target does not.
    QVERIFY(!existsOrLink(dir.filePath("nowhere")));
}

void UpdaterPathsTest::runningDigestOnItsWorker()
{
    // Pieces handed over faster than they are digested come out in order;
    // a caller that found the worker behind is called once it caught up.
    int caughtUp = 0;
    // caughtUp is captured by reference and declared before the digest, so it is still there for
    // as long as the digest can call back.
    fingerprint::RunningDigest digest(fingerprint::Md5, this, [&caughtUp] { ++caughtUp; });
    QByteArray all;
    for (int i = 0; i < 48; ++i) {
        // Each piece has its own length and start byte, so swapped or lost pieces change the
        // digest. Piece 2 is 262146 bytes long and starts with 2 * 131 = 262, kept as 6. The
        // buffer needs no initial fill because the loop writes every byte.
        QByteArray piece(256 * 1024 + i, Qt::Uninitialized);
        for (int j = 0; j < piece.size(); ++j)
            piece[j] = char((i * 131 + j * 7) & 0xff);
        digest.addData(piece);
        all += piece;
    }
    // Asked before hexResult(), which needs all pieces digested. The answer depends on the speed
    // of the machine, so the callback is expected only if the worker was behind.
    const bool behind = digest.isBehindBy(1);
    QCOMPARE(digest.hexResult(), QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Md5).toHex()));
    if (behind)
        QTRY_COMPARE(caughtUp, 1);
    // Taking a result does not close the digest: later data is added to all that went before.
    digest.addData("more");
    QCOMPARE(digest.hexResult(),
             QString::fromLatin1(QCryptographicHash::hash(all + "more", QCryptographicHash::Md5).toHex()));
}

// No display is needed, but the application object is: QTRY_COMPARE processes events while it
// waits.
QTEST_GUILESS_MAIN(UpdaterPathsTest)
#include "tst_updaterpaths.moc"
