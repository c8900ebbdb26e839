// The updater's file operations: renames that never replace and never copy,
// complete-or-absent writes and copies, and the test-only fault plan.

#include "FileOps.h"
#include "TestFiles.h"
#include "UpdaterNames.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using testfiles::readFile;
using testfiles::writeFile;

// Runs the FileOps functions on real files below a temporary folder that init() makes anew for
// each test and data row. FileOps keeps its fault plan, change count, last error and trace path
// for the whole process, so what one test arms can reach the next. init() clears the plan and the
// count but not the trace path, which the test that uses it must end itself.
class UpdaterFileOpsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void renameAcrossFileSystemsFailsInsteadOfCopying();
    void writesAndCopiesAreWhole();
    void makePathCountsEachFolder();
    void faultPlanFailsTheNthChange();
    void faultPlanFileIsReadOnce();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void UpdaterFileOpsTest::init()
{
    // The assignment destroys the previous QTemporaryDir, which deletes its folder, so files of
    // the last row cannot act as obstacles in this one.
    dir = std::make_unique<QTemporaryDir>();
    FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
    FileOps::resetChangeCount();
}

void UpdaterFileOpsTest::renameNeverReplaces_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("file") << "file";
    // QFile::exists() follows links and reports false for a dangling one, so a check by that call
    // alone would miss this obstacle.
    QTest::newRow("dangling link") << "link";
    QTest::newRow("empty folder") << "folder";
}

void UpdaterFileOpsTest::renameNeverReplaces()
{
    QFETCH(QString, obstacle);
    writeFile(path("from"), "moving");
    if (obstacle == "file")
        writeFile(path("to"), "in place");
    else if (obstacle == "link")
        QVERIFY(QFile::link(path("nowhere"), path("to")));
    else
        QVERIFY(QDir().mkdir(path("to")));
    QVERIFY(!FileOps::rename(path("from"), path("to")));
    QCOMPARE(readFile(path("from")), QByteArray("moving"));
    if (obstacle == "file")
        QCOMPARE(readFile(path("to")), QByteArray("in place"));
    QVERIFY(!FileOps::lastError().isEmpty());

    // The same source moves to a free name, which shows that the obstacle caused the refusal.
    QVERIFY(FileOps::rename(path("from"), path("free")));
    QCOMPARE(readFile(path("free")), QByteArray("moving"));
    QVERIFY(!QFile::exists(path("from")));
}

void UpdaterFileOpsTest::renameAcrossFileSystemsFailsInsteadOfCopying()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/fileops-XXXXXX"));
    struct stat here, there;
    // Equal st_dev values mean one file system, where the rename would rightly succeed and the
    // test would show nothing.
    if (!other.isValid() || ::stat(QFile::encodeName(dir->path()), &here) != 0
        || ::stat(QFile::encodeName(other.path()), &there) != 0 || here.st_dev == there.st_dev)
        QSKIP("no second file system at hand");
    writeFile(path("from"), "stays");
    QVERIFY(!FileOps::rename(path("from"), other.filePath("to")));
    QCOMPARE(readFile(path("from")), QByteArray("stays"));
    QVERIFY(!QFile::exists(other.filePath("to")));
}

void UpdaterFileOpsTest::writesAndCopiesAreWhole()
{
    writeFile(path("journal"), "old journal");
    QVERIFY(FileOps::writeFileAtomically(path("journal"), "new journal"));
    QCOMPARE(readFile(path("journal")), QByteArray("new journal"));

    // A failed commit leaves the old content and no temporary file.
    FileOps::resetChangeCount();
    // The count was just reset, so number 2 is the second change of the write itself. Its first
    // change has already happened by then, which is why the folder listing is compared as well as
    // the content.
    FileOps::setFaultPlan(FileOps::FaultKind::Fail, 2);
    QVERIFY(!FileOps::writeFileAtomically(path("journal"), "newer journal"));
    QCOMPARE(readFile(path("journal")), QByteArray("new journal"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"journal"});

    writeFile(path("program"), "#!/bin/sh\n");
    QFile::setPermissions(path("program"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(FileOps::copyFile(path("program"), path("copy")));
    QCOMPARE(readFile(path("copy")), QByteArray("#!/bin/sh\n"));
    QVERIFY(QFileInfo(path("copy")).isExecutable());
    // The copy already exists, and a copy must refuse it just as a rename does. The two sources
    // differ, so a replaced target would show.
    QVERIFY(!FileOps::copyFile(path("journal"), path("copy")));
    QCOMPARE(readFile(path("copy")), QByteArray("#!/bin/sh\n"));
}

void UpdaterFileOpsTest::makePathCountsEachFolder()
{
    QVERIFY(FileOps::makePath(path("a/b/c")));
    // One change for each folder made: a, a/b and a/b/c. The second call finds them all, succeeds
    // and leaves the count at 3.
    QCOMPARE(FileOps::changeCount(), 3);
    QVERIFY(FileOps::makePath(path("a/b/c")));
    QCOMPARE(FileOps::changeCount(), 3);
    writeFile(path("file"), "x");
    QVERIFY(!FileOps::makePath(path("file/sub")));
}

void UpdaterFileOpsTest::faultPlanFailsTheNthChange()
{
    writeFile(path("x"), "x");
    FileOps::setFaultPlan(FileOps::FaultKind::Fail, 2);
    QVERIFY(FileOps::makePath(path("one")));          // change 1
    QVERIFY(!FileOps::rename(path("x"), path("y")));  // change 2 fails, nothing moved
    QVERIFY(QFile::exists(path("x")) && !QFile::exists(path("y")));
    QVERIFY(FileOps::lastError().contains("injected"));
    // The plan hits one change only: the rename that was refused as change 2 works as change 3.
    QVERIFY(FileOps::rename(path("x"), path("y")));   // change 3
    QVERIFY(!FileOps::removeFile(path("missing")));   // change 4: a real failure
    QCOMPARE(FileOps::changeCount(), 4);
}

void UpdaterFileOpsTest::faultPlanFileIsReadOnce()
{
    const QString plan = path(updaternames::FaultPlan);
    // A plan that others could have written is not followed.
    writeFile(plan, "fail 1\n");
    QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    FileOps::armFromInstallation(dir->path());
    QVERIFY(FileOps::makePath(path("allowed")));
    QVERIFY(QFile::exists(plan));

    // makePath() above was already counted, so without this reset "fail 1" would name a change
    // that has passed.
    FileOps::resetChangeCount();
    writeFile(plan, QStringLiteral("fail 1\ntrace %1\n").arg(path("trace.log")).toUtf8());
    QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner);
    FileOps::armFromInstallation(dir->path());
    QVERIFY(!QFile::exists(plan)); // one plan, one run
    QVERIFY(!FileOps::makePath(path("refused")));
    QVERIFY(FileOps::makePath(path("made")));
    // Ends the trace before the log is compared, and before a later test adds lines to it.
    FileOps::setTracePath(QString());
    // The refused mkdir is logged with its number like the one that worked, so numbers read from a
    // trace can be used in a fault plan.
    QCOMPARE(readFile(path("trace.log")),
             QStringLiteral("1 mkdir %1\n2 mkdir %2\n").arg(path("refused"), path("made")).toUtf8());
}

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here for the class to
// link.
QTEST_MAIN(UpdaterFileOpsTest)
#include "tst_updaterfileops.moc"
