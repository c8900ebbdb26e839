// The end of a run: post-update programs once per build, the recorded
// build, and the restart of the caller with its command line and rights.

#include "InstallFixture.h"
#include "ProcessElevation.h"
#include "ProgramStart.h"
#include "CommandLine.h"

#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

using namespace fixture;

namespace {

// A program that records its folder, its user id and its arguments, one a
// line, in "<its path>.args", then exits with `exitCode`.
void writeRecorder(const QString &path, int exitCode = 0)
{
    // The arguments go to a .part file that mv then renames, so a test polling for .args never
    // reads a half-written list. The count line follows the rename, so once a run is counted its
    // arguments can be read. An empty argument becomes an empty line.
    writeFile(path, QStringLiteral("#!/bin/sh\n"
                                   "{ pwd; id -u; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.args.part\"\n"
                                   "mv \"$0.args.part\" \"$0.args\"\n"
                                   "echo run >> \"$0.count\"\n"
                                   "exit %1\n")
                        .arg(exitCode)
                        .toUtf8());
    // ExeOther matters where the program is started as another user than the one that wrote it.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// An empty result means the program has not run. After a run the folder and the user id come
// first, so the list is non-empty even without arguments.
QStringList recorded(const QString &program)
{
    const QByteArray data = readFile(program + ".args");
    if (data == "<missing>")
        return {};
    QStringList lines = QString::fromUtf8(data).split('\n');
    // The text ends in a newline, so split yields one extra empty string. Only that one goes:
    // "a\n\n" splits into "a", "", "" and keeps its real empty last argument.
    lines.removeLast();
    return lines;
}

int runCount(const QString &program)
{
    // Each run appends one line, so the newlines are the runs. No file counts as zero.
    const QByteArray data = readFile(program + ".count");
    return data == "<missing>" ? 0 : data.count('\n');
}

// A program that writes "leaked" or "clean" to "<its path>.fd" as it finds
// descriptor 77 open or not.
void writeDescriptorProbe(const QString &path)
{
    // $$ is the shell's own process id, so the probe looks at what it inherited itself. The
    // redirection creates the file before the word is in it, which is why the tests compare with a
    // retry.
    writeFile(path, "#!/bin/sh\n[ -e /proc/$$/fd/77 ] && echo leaked > \"$0.fd\" || echo clean > \"$0.fd\"\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

// Descriptor 77 open without close-on-exec, as a descriptor the updater
// holds (its lock, say), while this lives.
struct HeldDescriptor {
    // dup2 leaves close-on-exec off on the copy, so a child started without further care would
    // inherit 77. If open fails, dup2 is not tried and ok() is false.
    HeldDescriptor() : fd(::open("/dev/null", O_RDONLY)), held(fd >= 0 && ::dup2(fd, 77) == 77) {}
    bool ok() const { return held; }
    // Must stay declared before held: members are initialised in declaration order, and held is
    // computed from fd.
    const int fd;
    const bool held;
    ~HeldDescriptor()
    {
        ::close(77);
        ::close(fd);
    }
};

// The checksum is taken from the file as it is now, so write the program before calling this. For
// a missing target it is the checksum of the text "<missing>", which still gives a usable entry.
ManifestEntry hook(const QString &target, const QString &runarg, bool wait)
{
    ManifestEntry entry;
    entry.target = target;
    entry.filename = QFileInfo(target).fileName();
    entry.checksum = md5(readFile(target));
    entry.runarg = runarg;
    entry.run = true;
    entry.runwait = wait;
    return entry;
}

} // namespace

class UpdaterRestartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Runs after a failed or skipped test too, so an elevation set by one test does not reach the
    // next.
    void cleanup() { updaterrun::clearElevationOverride(); }

    void quotingRoundTrips_data();
    void quotingRoundTrips();
    void splitsParameterTexts_data();
    void splitsParameterTexts();
    void hookRunKeys();
    void postUpdateProgramsRunOncePerBuild();
    void completeUpdateRecordsTheBuildAndRestarts();
    void failedProgramLeavesTheBuildUnrecorded();
    void restartCommandLines_data();
    void restartCommandLines();
    void callerInheritsNoDescriptor();
    void postUpdateProgramInheritsNoDescriptor_data();
    void postUpdateProgramInheritsNoDescriptor();
    void programsStartFromAFolderNamedWithABackslash();
    void missingOrUnstartableCaller_data();
    void missingOrUnstartableCaller();
    void elevatedUpdaterStartsTheUploaderAsTheSignedInUser();

};

void UpdaterRestartTest::initTestCase()
{
    recordMessagesAndBoxes();
}

void UpdaterRestartTest::init()
{
    boxes().clear();
    // The store outlives a single test. Run marks left under build 105 would make a later test's
    // programs count as already run, and a leftover update_version would upset the checks on it.
    QSettings("Tarvex", "yomdar").clear();
    // The uploader is started as a limited process here unless a test says
    // otherwise, whoever runs the tests.
    updaterrun::overrideElevationForTesting(updaterrun::Elevation::Limited);
}

void UpdaterRestartTest::quotingRoundTrips_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("joined");
    QTest::newRow("none") << QStringList() << "";
    QTest::newRow("plain") << QStringList{"version", "105"} << "version 105";
    QTest::newRow("blank") << QStringList{"--x", "two words"} << "--x \"two words\"";
    // Without the quotes an empty argument would vanish from the line.
    QTest::newRow("empty") << QStringList{""} << "\"\"";
    QTest::newRow("quote") << QStringList{"say \"hi\""} << "\"say \\\"hi\\\"\"";
    // No blank and no quote, so nothing is quoted and the backslashes stay single.
    QTest::newRow("backslashes kept") << QStringList{"C:\\dir\\"} << "C:\\dir\\";
    // Inside quotes the last backslash is doubled; a single one would escape the closing quote and
    // the argument would not end there.
    QTest::newRow("trailing backslash quoted") << QStringList{"C:\\my dir\\"} << "\"C:\\my dir\\\\\"";
    // The one backslash before the quote becomes two and the quote gets its own, three in all
    // before it.
    QTest::newRow("backslash before quote") << QStringList{"a\\\"b"} << "\"a\\\\\\\"b\"";
    QTest::newRow("tab") << QStringList{"a\tb"} << "\"a\tb\"";
    QTest::newRow("url") << QStringList{"drovik://upload?id=1&x=2"} << "drovik://upload?id=1&x=2";
}

void UpdaterRestartTest::quotingRoundTrips()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, joined);
    // Each row is checked both ways: the joined text is exact, and splitting it gives back the
    // same list.
    QCOMPARE(joinArguments(arguments), joined);
    QCOMPARE(platform::splitCommandLine(joined), arguments);
}

void UpdaterRestartTest::splitsParameterTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("blank only") << "  \t " << QStringList();
    QTest::newRow("several blanks") << "/S   /D=x" << QStringList{"/S", "/D=x"};
    QTest::newRow("quoted part") << "--dir=\"a b\" c" << QStringList{"--dir=a b", "c"};
    // Three backslashes and a quote: the first two give one backslash, the third makes the quote
    // literal, so the argument is a\"b and goes on.
    QTest::newRow("odd backslashes") << "a\\\\\\\"b" << QStringList{"a\\\"b"};
    // Two backslashes and a quote: they give one backslash and the quote closes the argument, so b
    // stands alone.
    QTest::newRow("even backslashes") << "\"a\\\\\" b" << QStringList{"a\\", "b"};
    QTest::newRow("doubled quote inside") << "\"a\"\"b\"" << QStringList{"a\"b"};
    // A quote that is never closed runs to the end of the text, blanks included.
    QTest::newRow("unterminated") << "\"a b" << QStringList{"a b"};
}

void UpdaterRestartTest::splitsParameterTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(platform::splitCommandLine(text), arguments);
}

void UpdaterRestartTest::hookRunKeys()
{
    Installation inst;
    Updater &u = inst.start();
    u.build = 105;
    ManifestEntry entry;
    entry.target = "/inst/setup.sh";
    entry.checksum = "0123456789abcdef0123456789abcdef";
    entry.runarg = "/S --x";
    entry.runwait = true;
    // The exact key is pinned because it is stored between runs: derived differently, it would no
    // longer match the marks already saved, and finished programs would run again.
    QCOMPARE(u.hookRunKey(entry),
             QStringLiteral("updater_hook_runs/105/a3741559c6495fffc865d8dc80cbc35ffd8978957e24903869e8094f3d6dbf7d"));
    // Four variants follow, each differing from the entry in one field. A field left out of the
    // key would make two keys equal and the set smaller than five.
    QSet<QString> keys{u.hookRunKey(entry)};
    ManifestEntry other = entry;
    other.runwait = false;
    keys << u.hookRunKey(other);
    other = entry;
    other.runarg = "/S";
    keys << u.hookRunKey(other);
    other = entry;
    other.checksum[0] = 'f';
    keys << u.hookRunKey(other);
    other = entry;
    other.target = "/inst/setup2.sh";
    keys << u.hookRunKey(other);
    QCOMPARE(keys.size(), 5);
}

void UpdaterRestartTest::postUpdateProgramsRunOncePerBuild()
{
    Installation inst;
    writeRecorder(inst.path("good"));
    writeRecorder(inst.path("bad"), 3);
    writeRecorder(inst.path("later"));
    Updater &u = inst.start();
    u.build = 105;
    u.hooks = {hook(inst.path("good"), "--a \"b c\"", true), hook(inst.path("bad"), "", true),
               hook(inst.path("later"), "x", false)};

    // One failure makes the whole result false, yet the programs after it are still started:
    // "later" stands behind "bad" and runs.
    QVERIFY(!u.runPostUpdatePrograms());
    // No retry is needed, as this program was waited for. Its parameter text --a "b c" arrives as
    // two arguments.
    QCOMPARE(recorded(inst.path("good")), QStringList({inst.path(), QString::number(getuid()), "--a", "b c"}));
    QCOMPARE(runCount(inst.path("bad")), 1);
    QVERIFY(messages().contains(QStringLiteral("업데이트 후 실행 실패: %1 (종료 코드 3)").arg(inst.path("bad"))));
    QTRY_COMPARE(runCount(inst.path("later")), 1);
    QVERIFY(u.settings.value(u.hookRunKey(u.hooks.at(0))).toBool());
    QVERIFY(!u.settings.value(u.hookRunKey(u.hooks.at(1))).toBool());
    // A program that is not waited for is marked once it has started; its exit code plays no part.
    QVERIFY(u.settings.value(u.hookRunKey(u.hooks.at(2))).toBool());

    // The same build again: only the program that failed runs.
    QVERIFY(!u.runPostUpdatePrograms());
    QCOMPARE(runCount(inst.path("good")), 1);
    QCOMPARE(runCount(inst.path("bad")), 2);
    // An unwanted second start of "later" would not be waited for, so it gets time to show before
    // the count is checked.
    QTest::qWait(200);
    QCOMPARE(runCount(inst.path("later")), 1);

    // A program that cannot be started at all.
    u.hooks = {hook(inst.path("missing"), "", false)};
    // A failed start counts as a failure even without waiting, and is reported with exit code 0.
    QVERIFY(!u.runPostUpdatePrograms());
    QVERIFY(messages().contains(QStringLiteral("업데이트 후 실행 실패: %1 (종료 코드 0)").arg(inst.path("missing"))));
}

void UpdaterRestartTest::completeUpdateRecordsTheBuildAndRestarts()
{
    Installation inst;
    writeRecorder(inst.path("Tarvexio"));
    writeFile(inst.path("a.txt"), "old a");
    // A mark of another build, to show that only the marks of the build being recorded are
    // removed.
    QSettings("Tarvex", "yomdar").setValue("updater_hook_runs/104/old", true);
    Updater &u = inst.start(1);
    u.build = 105;
    inst.stage("a.txt", "new a");
    inst.stage("setup.sh", "#!/bin/sh\necho run >> \"$0.count\"\n", true);
    // Relies on setup.sh being staged last.
    u.hooks = {u.stagedFiles.last()};
    // Shown first, so that the isVisible check at the end proves the window was closed.
    u.show();
    u.finishUpdate();

    QVERIFY(boxes().isEmpty());
    QCOMPARE(readFile(inst.path("a.txt")), QByteArray("new a"));
    QTRY_COMPARE(runCount(inst.path("setup.sh")), 1);
    QTRY_COMPARE(recorded(inst.path("Tarvexio")),
                 QStringList({inst.path(), QString::number(getuid()), "version", "105"}));
    QSettings stored("Tarvex", "yomdar");
    QCOMPARE(stored.value("update_version").toInt(), 105);
    // Once the build is recorded its run marks are dropped, so 104 is the only group left below.
    QVERIFY(!stored.contains(u.hookRunKey(u.hooks.first())));
    stored.beginGroup("updater_hook_runs");
    QCOMPARE(stored.childGroups(), QStringList{"104"});
    stored.endGroup();
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
    QVERIFY(!u.isVisible());
}

void UpdaterRestartTest::failedProgramLeavesTheBuildUnrecorded()
{
    Installation inst;
    writeRecorder(inst.path("Tarvexio"));
    Updater &u = inst.start(1);
    u.build = 105;
    inst.stage("ok.sh", "#!/bin/sh\nexit 0\n", true);
    inst.stage("fails.sh", "#!/bin/sh\nexit 1\n", true);
    u.hooks = {u.stagedFiles.at(0), u.stagedFiles.at(1)};
    // Only a program that is waited for can fail by its exit code.
    for (ManifestEntry &entry : u.hooks)
        entry.runwait = true;
    u.finishUpdate();

    QVERIFY2(!boxes().isEmpty(), qPrintable(messages().join('\n')));
    QCOMPARE(boxes(), QStringList{QStringLiteral("업데이트 실패|업데이트 후 작업을 완료하지 못했습니다. 다시 실행해 주세요.")});
    QSettings stored("Tarvex", "yomdar");
    QVERIFY(!stored.contains("update_version"));
    // The finished program keeps its mark while the build stays unrecorded, so the next attempt
    // runs only the one that failed.
    QVERIFY(stored.value(u.hookRunKey(u.hooks.at(0))).toBool());
    QVERIFY(!stored.contains(u.hookRunKey(u.hooks.at(1))));
    QVERIFY(!QFileInfo::exists(inst.backupRoot()));
    // Gives a wrongly restarted uploader time to leave its record.
    QTest::qWait(200);
    QVERIFY(recorded(inst.path("Tarvexio")).isEmpty());
}

void UpdaterRestartTest::restartCommandLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("forwarded");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // Mode 1 passes "version" and the build number, mode 2 the forwarded arguments unchanged, and
    // mode 0 starts nothing, shown by an empty program name.
    QTest::newRow("uploader") << 1 << QStringList() << "Tarvexio" << QStringList{"version", "105"};
    QTest::newRow("handler") << 2 << QStringList{"--x", "two words", "say \"hi\"", ""} << "Drovik"
                             << QStringList{"--x", "two words", "say \"hi\"", ""};
    QTest::newRow("handler without arguments") << 2 << QStringList() << "Drovik" << QStringList();
    QTest::newRow("no restart") << 0 << QStringList() << "" << QStringList();
}

void UpdaterRestartTest::restartCommandLines()
{
    QFETCH(int, mode);
    QFETCH(QStringList, forwarded);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    Installation inst;
    writeRecorder(inst.path("Tarvexio"));
    writeRecorder(inst.path("Drovik"));
    Updater &u = inst.start(mode);
    u.forwardedArguments = forwarded;
    u.build = 105;
    u.show();
    u.restartCaller();
    QVERIFY(!u.isVisible());
    QVERIFY(boxes().isEmpty());
    if (program.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(recorded(inst.path("Tarvexio")).isEmpty() && recorded(inst.path("Drovik")).isEmpty());
        return;
    }
    QTRY_VERIFY(!recorded(inst.path(program)).isEmpty());
    QCOMPARE(recorded(inst.path(program)), QStringList({inst.path(), QString::number(getuid())}) + arguments);
}

void UpdaterRestartTest::callerInheritsNoDescriptor()
{
    // A descriptor the updater holds (its lock, say) must not stay open in
    // the restarted program for as long as that runs.
    Installation inst;
    writeDescriptorProbe(inst.path("Drovik"));
    Updater &u = inst.start(2);
    {
        HeldDescriptor held;
        QVERIFY(held.ok());
        u.restartCaller();
    }
    QTRY_COMPARE(readFile(inst.path("Drovik.fd")), QByteArray("clean\n"));
}

void UpdaterRestartTest::postUpdateProgramInheritsNoDescriptor_data()
{
    // Both ways of starting a program are covered.
    QTest::addColumn<bool>("wait");
    QTest::newRow("waited for") << true;
    QTest::newRow("not waited for") << false;
}

void UpdaterRestartTest::postUpdateProgramInheritsNoDescriptor()
{
    // Nor may a post-update program, which may leave a process of its own
    // running for good.
    QFETCH(bool, wait);
    Installation inst;
    writeDescriptorProbe(inst.path("setup.sh"));
    Updater &u = inst.start();
    u.build = 105;
    u.hooks = {hook(inst.path("setup.sh"), "", wait)};
    {
        HeldDescriptor held;
        QVERIFY(held.ok());
        QVERIFY(u.runPostUpdatePrograms());
    }
    QTRY_COMPARE(readFile(inst.path("setup.sh.fd")), QByteArray("clean\n"));
}

void UpdaterRestartTest::programsStartFromAFolderNamedWithABackslash()
{
    // "\" is an ordinary character in a folder name here; the installation's
    // programs are started by the path they have.
    Installation inst(QDir::tempPath() + QStringLiteral("/updater\\install-XXXXXX"));
    QVERIFY(inst.folder.isValid());
    writeRecorder(inst.path("setup.sh"));
    writeRecorder(inst.path("Tarvexio"));
    Updater &u = inst.start(1);
    u.build = 105;
    u.hooks = {hook(inst.path("setup.sh"), "--once", true)};
    QVERIFY(u.runPostUpdatePrograms());
    QCOMPARE(recorded(inst.path("setup.sh")), QStringList({inst.path(), QString::number(getuid()), "--once"}));
    u.restartCaller();
    QVERIFY(boxes().isEmpty());
    QTRY_COMPARE(recorded(inst.path("Tarvexio")), QStringList({inst.path(), QString::number(getuid()), "version", "105"}));
}

void UpdaterRestartTest::missingOrUnstartableCaller_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("rights");
    QTest::newRow("uploader missing") << 1 << "Tarvexio" << false << "일반 권한으로";
    // The program is there and can run, but with the elevation unknown the uploader is not started
    // and the failure is reported.
    QTest::newRow("uploader, rights unknown") << 1 << "Tarvexio" << true << "일반 권한으로";
    QTest::newRow("handler missing") << 2 << "Drovik" << false << "현재 권한으로";
    QTest::newRow("handler not executable") << 2 << "Drovik" << true << "현재 권한으로";
}

void UpdaterRestartTest::missingOrUnstartableCaller()
{
    QFETCH(int, mode);
    QFETCH(QString, program);
    QFETCH(bool, present);
    QFETCH(QString, rights);
    Installation inst;
    if (present && mode == 1) {
        writeRecorder(inst.path(program));
        updaterrun::overrideElevationForTesting(updaterrun::Elevation::Unknown);
    } else if (present) {
        writeFile(inst.path(program), "not a program");
    }
    Updater &u = inst.start(mode);
    u.show();
    u.restartCaller();
    // Both values are filled in by one arg call, so a percent sign in the path is not taken for a
    // placeholder.
    const QString message = QStringLiteral("프로그램을 %1 실행하지 못했습니다:\n%2").arg(rights, inst.path(program));
    QCOMPARE(boxes(), QStringList{QStringLiteral("프로그램 실행 실패|") + message});
    QVERIFY(messages().contains(message));
    QVERIFY(!u.isVisible());
}

void UpdaterRestartTest::elevatedUpdaterStartsTheUploaderAsTheSignedInUser()
{
    if (geteuid() != 0)
        QSKIP("needs root: only an elevated updater changes the user");
    const struct passwd *nobody = getpwnam("nobody");
    if (!nobody)
        QSKIP("no user 'nobody'");
    // The other user must reach the installation: not below the test's
    // private temporary folder.
    Installation inst("/tmp/tst_updaterrestart-XXXXXX");
    QVERIFY(inst.folder.isValid());
    // The temporary folder is private to its owner. The other user must enter it to start the
    // program, and write to it because the recorder puts its files beside itself.
    QFile::setPermissions(inst.path(), QFile::permissions(inst.path()) | QFile::WriteOther | QFile::ExeOther
                                           | QFile::ReadOther);
    writeRecorder(inst.path("Tarvexio"));
    updaterrun::overrideElevationForTesting(updaterrun::Elevation::Elevated);
    qputenv("SUDO_UID", QByteArray::number(nobody->pw_uid));
    Updater &u = inst.start(1);
    u.build = 7;
    u.restartCaller();
    // Unset before the checks, since a failing check leaves the function at once and the variable
    // would stay for later tests.
    qunsetenv("SUDO_UID");
    QVERIFY2(boxes().isEmpty(), qPrintable(messages().join('\n')));
    QTRY_VERIFY(!recorded(inst.path("Tarvexio")).isEmpty());
    QCOMPARE(recorded(inst.path("Tarvexio")),
             QStringList({inst.path(), QString::number(nobody->pw_uid), "version", "7"}));

    // Without a signed-in user the uploader gets the updater's own rights.
    QFile::remove(inst.path("Tarvexio.args"));
    Updater &again = inst.start(1);
    again.build = 7;
    again.restartCaller();
    QTRY_VERIFY(!recorded(inst.path("Tarvexio")).isEmpty());
    // Entry 1 is the user id line, and 0 is root, whom this test runs as.
    QCOMPARE(recorded(inst.path("Tarvexio")).at(1), QStringLiteral("0"));
}

QTEST_MAIN(UpdaterRestartTest)
#include "tst_updaterrestart.moc"
