// Starts that need raised rights, as a desktop user meets them: the test runs
// as root, installs into a root-owned folder and starts the programs as the
// unprivileged user "nobody" (setpriv). The installation's config.ini names a
// recording elevation program in place of pkexec; it records its arguments
// and, as the test asks, declines (exit 126) or hands the command to the
// test, which runs it as root in the environment pkexec gives: cleared, with
// PKEXEC_UID of the user. The elevated side runs in a mount namespace of its
// own whose password database gives "nobody" a home in the workspace.

#include "FakeHttpServer.h"
#include "InstallationFolder.h"
#include "TestFiles.h"
#include "TrustVerification.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testfiles::md5;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

// The ids are fixed numbers because setpriv, lchown and the checks on stat results all need them
// as such. initTestCase() checks that the system's password database knows the user id.
constexpr uid_t NobodyUid = 65534;
constexpr gid_t NogroupGid = 65534;

// The arguments, split at the NUL after each.
QStringList nulSeparated(const QByteArray &data)
{
    // The data ends with a NUL, so the split yields one empty part too many at the end. Only that
    // one is dropped, which keeps empty arguments: "a", NUL, NUL splits into "a", "", "" and gives
    // "a", "". Empty data gives an empty list.
    QStringList list;
    for (const QByteArray &part : data.split('\0'))
        list << QString::fromUtf8(part);
    list.removeLast();
    return list;
}

// Inside single quotes the shell takes everything literally except the quote itself. Each one
// therefore closes the string, adds an escaped quote and opens the string again: a'b becomes
// 'a'\''b'.
QByteArray shellQuoted(const QString &text)
{
    QByteArray quoted = text.toUtf8();
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

// Gives the folder and everything below it to one owner. lchown changes a link itself and the
// iterator does not descend through linked folders, so a link in the user's home that points into
// root's folder leaves root's files as they are. A failed check ends only this function; the
// caller goes on with the test marked as failed.
void chownTree(const QString &path, uid_t uid, gid_t gid)
{
    QVERIFY(::lchown(QFile::encodeName(path).constData(), uid, gid) == 0);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0);
}

// Folders under /tmp itself: the test's own temporary folder is root's alone
// (0700), which "nobody" cannot enter.
class Workspace {
public:
    // Builds everything a test needs around the programs: the installation folder, the homes, the
    // elevation recorder and the password database. The order matters, since folders must exist
    // before they change owner and before files are written into them.
    Workspace() : root(QStringLiteral("/tmp/tarvex-elevation-XXXXXX"))
    {
        // QTemporaryDir creates its folder for the owner alone. Mode 0755 lets "nobody" pass
        // through it, while creating entries in it stays with root.
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                               | QFile::ExeOther);
        for (const char *folder : {"inst", "bin", "roothome", "user/home", "user/config", "user/data",
                                   "user/cache", "user/runtime", "user/tmp", "records"})
            QDir().mkpath(path(QLatin1String(folder)));
        // The runtime folder is set to 0700, as the XDG rules ask of XDG_RUNTIME_DIR.
        QFile::setPermissions(path("user/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the user's folders and the records change hands. "inst" stays root's, which is what
        // makes an update need raised rights; "records" must be writable by "nobody" because the
        // recorder scripts run as that user too.
        chownTree(path("user"), NobodyUid, NogroupGid);
        chownTree(path("records"), NobodyUid, NogroupGid);
        // "record" matches no branch of the recorder's case statement, so by default a start is
        // noted, nothing is handed over, and the script ends with 0.
        setAnswer("record");
        const QByteArray records = shellQuoted(path("records"));
        // Each record is written as ".part" and then renamed, so a polling test never reads half a
        // record; the shell's process id keeps the records of several starts apart. The parent is
        // read from /proc after the pause rather than from $PPID, which the shell sets once at its
        // start and would not show a parent that has died since. The handover comes last, so once
        // it is there the other two records are complete.
        const QByteArray recorder =
            "#!/bin/sh\n"
            "records=" + records + "\n"
            "printf '%s\\0' \"$@\" > \"$records/elevation.$$.part\" && mv \"$records/elevation.$$.part\" "
            "\"$records/elevation.$$\"\n"
            // As pkexec, it needs its caller: a parent that lives on after the
            // prompt (here a moment later), not init.
            "sleep 0.3\n"
            "parent=$(awk '{print $4}' /proc/$$/stat)\n"
            // ... holding none of the caller's files (its lock, its sockets).
            "{ readlink \"/proc/$parent/exe\"; ls /proc/$parent/fd | tr '\\n' ' '; } > \"$records/parent.$$.part\" "
            "&& mv \"$records/parent.$$.part\" \"$records/parent.$$\"\n"
            "case \"$(cat " + shellQuoted(path("answer")) + ")\" in\n"
            "decline) exit 126 ;;\n"
            "run) printf '%s\\0' \"$@\" > \"$records/handover.$$.part\" && mv \"$records/handover.$$.part\" "
            "\"$records/handover.$$\" ;;\n"
            "esac\n";
        // The same recorder stands under two names: "elevate" is configured by its path, and
        // "pkexec" lies in wait on PATH to show whether a bare name gets looked up there.
        writeProgram(path("bin/elevate"), recorder);
        writeProgram(path("bin/pkexec"), recorder);
        writePasswordDatabase();
    }

    bool isValid() const { return root.isValid(); }
    QString path(const QString &relative) const { return root.filePath(relative); }
    QString path(const char *relative) const { return path(QString::fromLatin1(relative)); }
    // Without a name this is the installation folder itself.
    QString install(const QString &name = QString()) const { return path("inst/" + name); }

    // The recorder reads this file at each run, so the answer can change after the script has been
    // written. It must be set before the program under test is started.
    void setAnswer(const QByteArray &answer) const { writeFile(path("answer"), answer); }

    // The user's settings store where the user's own programs keep it
    // without XDG_CONFIG_HOME, and root's (pkexec's HOME).
    QString userStore() const { return path("user/home/.config/Tarvex/yomdar.conf"); }
    QString rootStoreFolder() const { return path("roothome/.config/Tarvex"); }

    // Removes what the stand-ins and the elevation program recorded.
    void clearRecords() const
    {
        QDir records(path("records"));
        for (const QString &name : records.entryList(QDir::Files))
            QVERIFY(records.remove(name));
    }

    // A program readable and runnable by everyone.
    static void writeProgram(const QString &file, const QByteArray &script)
    {
        // The mode is set explicitly, so the umask of the test run cannot take the execute right
        // away from "nobody".
        writeFile(file, script);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    // A stand-in that records its user id and its arguments as "ran-<name>".
    QByteArray recorderScript(const QString &name) const
    {
        const QByteArray out = shellQuoted(path("records/ran-" + name));
        return "#!/bin/sh\nout=" + out + "\n"
               "{ printf '%s\\0' \"$(id -u)\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.part\" "
               "&& mv \"$out.part\" \"$out\"\nexit 0\n";
    }
    void installRecorder(const QString &name) const { writeProgram(install(name), recorderScript(name)); }

    // What the stand-in `name` recorded: its user id, then its arguments.
    QStringList ran(const QString &name) const
    {
        const QString file = path("records/ran-" + name);
        return QFileInfo::exists(file) ? nulSeparated(readFile(file)) : QStringList();
    }

    // The argument lists the elevation program was given, one per start.
    QList<QStringList> elevations() const { return argumentRecords("elevation.*"); }
    // Handovers appear only while the answer is "run"; elevations() lists a start whatever the
    // answer.
    QList<QStringList> handovers() const { return argumentRecords("handover.*"); }
    // The elevation program's parent, one per start: its program, and the
    // descriptors it holds as "0 1 2".
    QList<QStringList> elevationParents() const
    {
        // A record is the program's path, a newline, then the descriptors with a space after each,
        // because tr turns the last newline into a space too. Trimming makes "0 1 2 " into "0 1
        // 2", so each start gives two strings.
        QList<QStringList> list;
        for (const QByteArray &record : recordsNamed("parent.*")) {
            QStringList lines;
            for (const QByteArray &line : record.split('\n'))
                lines << QString::fromUtf8(line.trimmed());
            list << lines;
        }
        return list;
    }

    // All three hosts point at the one test server. `extra` follows directly after the [security]
    // keys: a plain "key=value" line in it still belongs to that section, while a line such as
    // "[updater]" opens a new one.
    void writeConfig(const QString &origin, const QString &elevationProgram, const QByteArray &extra = {}) const
    {
        writeFile(install("config.ini"), "[hosts]\ntarvex=" + origin.toUtf8() + "\ntarvex_app=" + origin.toUtf8()
                                             + "\nupdate=" + origin.toUtf8() + "\n[security]\nelevation_program="
                                             + elevationProgram.toUtf8() + "\n" + extra);
    }

    // The user's environment: own HOME and XDG folders, headless, no proxy.
    QProcessEnvironment userEnvironment() const
    {
        // Starts from the environment of the test, which runs as root, so each folder variable
        // that could lead the user's program to root's files is replaced below.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QLatin1String(name));
        environment.insert("HOME", path("user/home"));
        // The user's own processes thus look for their settings here, while the elevated run gets
        // no XDG variable at all. userStore() names the place below the home, where the elevated
        // run is expected to record.
        environment.insert("XDG_CONFIG_HOME", path("user/config"));
        environment.insert("XDG_DATA_HOME", path("user/data"));
        environment.insert("XDG_CACHE_HOME", path("user/cache"));
        environment.insert("XDG_RUNTIME_DIR", path("user/runtime"));
        environment.insert("TMPDIR", path("user/tmp"));
        environment.insert("LC_ALL", "C.UTF-8");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    // Runs `program` as nobody to its end; its output is kept in `*output`.
    int runAsUser(const QString &program, const QStringList &arguments, QByteArray *output,
                  const QProcessEnvironment &environment = QProcessEnvironment()) const
    {
        // Returns the exit code, or -1 when the program did not start, crashed or had to be killed
        // after 60 seconds. Whatever it printed until then is still handed back, for use in
        // failure messages.
        QProcess process;
        // An empty environment stands for "not given" and is replaced by the user's usual one.
        process.setProcessEnvironment(environment.isEmpty() ? userEnvironment() : environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(path("user/home"));
        // setpriv changes the ids and then becomes the program, so the exit code seen here is the
        // program's own. --clear-groups drops root's supplementary groups, which would otherwise
        // still open group-readable files.
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(NobodyUid), QStringLiteral("--regid=%1").arg(NogroupGid),
                                  QStringLiteral("--clear-groups"), program}
                          + arguments);
        const bool finished = process.waitForFinished(60000);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        *output = process.readAll();
        return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The elevated side: runs a handed-over command as root, with the
    // environment pkexec leaves (the display stands in as offscreen, and
    // root's home is a folder of the test's own).
    int runElevated(const QStringList &command, QByteArray *output) const
    {
        // unshare's namespace keeps its mounts to itself.
        const QStringList inNamespace{QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("sh"),
                                      QStringLiteral("-c"),
                                      QStringLiteral("mount --bind \"$0\" /etc/passwd && exec \"$@\""),
                                      path("passwd")};
        // The environment starts empty rather than as a copy of the test's, so a program that
        // relies on a variable of the user's session fails here as it would under pkexec.
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
        environment.insert("HOME", path("roothome"));
        environment.insert("USER", "root");
        environment.insert("LOGNAME", "root");
        environment.insert("SHELL", "/bin/sh");
        // The one trace of who asked: the process itself runs as root, with root's HOME and USER,
        // and must find the user's home from this id through the password database.
        environment.insert("PKEXEC_UID", QString::number(NobodyUid));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // A sanitizer build's run keeps its sanitizer options (no leak checks).
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name))
                environment.insert(QLatin1String(name), qEnvironmentVariable(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(path("roothome"));
        // sh -c takes the first word after its script as $0, here the password file to mount, and
        // the rest as "$@". The command therefore reaches exec with its arguments unsplit, and
        // since sh is replaced by it, the exit code is the command's own.
        process.start(QStringLiteral("unshare"), inNamespace + command);
        const bool finished = process.waitForFinished(60000);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        *output = process.readAll();
        return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    // The system's password database with the home of "nobody" in the
    // workspace.
    void writePasswordDatabase() const
    {
        // A passwd line has seven fields split by colons; index 2 is the user id and index 5 the
        // home. "nobody:x:65534:65534:nobody:/nonexistent:/bin/false" keeps all but
        // "/nonexistent", which becomes the workspace's user/home. Other lines are copied as they
        // are, and empty ones, such as the part after the last newline, are dropped.
        QByteArray database;
        for (const QByteArray &line : readFile(QStringLiteral("/etc/passwd")).split('\n')) {
            QList<QByteArray> fields = line.split(':');
            if (fields.size() == 7 && fields.at(2) == QByteArray::number(NobodyUid))
                fields[5] = QFile::encodeName(path("user/home"));
            if (!line.isEmpty())
                database += fields.join(':') + '\n';
        }
        writeFile(path("passwd"), database);
        // The bind mount shows this file with its own mode, so it must be readable by everyone:
        // programs started as the user within the namespace look up names in it too.
        QFile::setPermissions(path("passwd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    QList<QByteArray> recordsNamed(const QString &pattern) const
    {
        // QDir::Time alone sorts the newest first, so Reversed gives the order of the starts. A
        // pattern such as "elevation.*" also matches "elevation.12.part", a record still being
        // written, hence the check on the suffix.
        QList<QByteArray> list;
        const QDir records(path("records"));
        for (const QString &name : records.entryList({pattern}, QDir::Files, QDir::Time | QDir::Reversed))
            if (!name.endsWith(QLatin1String(".part")))
                list << readFile(records.filePath(name));
        return list;
    }
    QList<QStringList> argumentRecords(const QString &pattern) const
    {
        QList<QStringList> list;
        for (const QByteArray &record : recordsNamed(pattern))
            list << nulSeparated(record);
        return list;
    }

    // Deletes the whole tree when the workspace is destroyed, which happens when init() puts the
    // next one in its place.
    QTemporaryDir root;
};

// Processes still running the program at `path` (a waiting parent of the
// elevation program is a copy of its caller).
int processesOf(const QString &path)
{
    // Compares the resolved /proc/<pid>/exe link with the resolved path, so another copy of the
    // same program elsewhere is not counted. The file must exist, as a path that cannot be
    // resolved is empty and so is that of a kernel thread. For a script the link names the
    // interpreter, so this works for binaries only.
    int count = 0;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.toInt() > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == canonical)
            ++count;
    }
    return count;
}

// The checksum does double duty: the tests serve each file's content under /yomdar/update/105/
// with this md5 as its name, so entry and route must be made from the same bytes.
QJsonObject manifestEntry(const QString &name, const QByteArray &content)
{
    return QJsonObject{{"filename", name}, {"checksum", md5(content)}, {"size", content.size()}};
}

// Arguments that a start must hand on exactly as they are.
const QStringList AwkwardArguments{QStringLiteral("a b"), QStringLiteral("say \"hi\""),
                                   QStringLiteral("back\\slash\\"), QStringLiteral("a\\\"b"), QStringLiteral("-x"),
                                   QStringLiteral("--version"), QString(), QStringLiteral("한글 값")};

// Shows what the started program printed when a check fails. That output is captured by
// runAsUser() and runElevated() and would not be seen otherwise. `output` must be a QByteArray.
#define VERIFY_OUTPUT(condition, output) QVERIFY2(condition, (output).constData())

// An entry for a program that is run after the update and waited for, so its record or its failure
// is there by the time the updater ends.
QJsonObject waitedProgramEntry(const QString &name, const QByteArray &content)
{
    QJsonObject entry = manifestEntry(name, content);
    entry.insert("run", true);
    entry.insert("runwait", true);
    return entry;
}

// The user's settings store is the user's alone: the file 0600 in a 0700
// folder, and nothing below the user's home belongs to anyone else.
void verifyStoreIsTheUsers(const QString &store, const QString &home)
{
    // lstat looks at the entry itself. A link in place of the file or its folder therefore fails
    // the type checks below instead of passing on the strength of its target.
    struct stat file {};
    struct stat folder {};
    QVERIFY(::lstat(QFile::encodeName(store).constData(), &file) == 0);
    QVERIFY(::lstat(QFile::encodeName(QFileInfo(store).path()).constData(), &folder) == 0);
    QVERIFY(S_ISREG(file.st_mode));
    QVERIFY(S_ISDIR(folder.st_mode));
    // The mask keeps the permission bits along with setuid, setgid and sticky, and drops the file
    // type, which st_mode carries as well.
    QCOMPARE(file.st_mode & 07777, mode_t(0600));
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Catches anything the elevated run left behind as root, down to a folder it created on the
    // way to the store.
    while (it.hasNext()) {
        struct stat entry {};
        const QString path = it.next();
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &entry) == 0);
        QVERIFY2(entry.st_uid == NobodyUid && entry.st_gid == NogroupGid, qPrintable(path));
    }
}

// The keys of the settings file's group `group`.
QStringList storedKeys(const QString &store, const QString &group)
{
    // Opened by path, since QSettings by organisation and program name would open the store of
    // root, who runs this test. A missing file or group gives an empty list, and keys of nested
    // groups are included.
    QSettings settings(store, QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.allKeys();
}

} // namespace

// Each test sets up routes and an installation in the fresh workspace, starts a program as the
// user, and then reads the records left behind. Where an update is to go through, the recorded
// handover is run by the test through runElevated(). Starts happen in the background, so records
// are polled for with the QTRY macros, while the absence of a record is checked only after some
// event that shows the start is over, or after a pause.
class ElevatedStartsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void callersStartTheUpdaterAndInstallerThroughTheElevationProgram_data();
    void callersStartTheUpdaterAndInstallerThroughTheElevationProgram();
    void updateOfARootOwnedInstallationRestartsTheCaller_data();
    void updateOfARootOwnedInstallationRestartsTheCaller();
    void declinedPromptChangesNothing();
    void postUpdateRunMarkersAreKeptInTheUsersStore();
    void linkInTheUsersStoreLeadsRootNowhere_data();
    void linkInTheUsersStoreLeadsRootNowhere();

private:
    // The user starts the updater, which hands itself over; the test runs
    // the handed-over command elevated.
    void runUpdateAsUser(const QStringList &updaterArguments, QByteArray *output);
    void installUpdater(const QString &caller);

    // Set once in initTestCase(); containers often refuse such namespaces even to root. Tests that
    // need the elevated run skip themselves when this is false.
    bool mountNamespaces = false;
    fakehttp::Server server;
    // One key pair for the whole run: the private half signs the served installer, the public half
    // goes into config.ini as installer_signer.
    platform::SigningKey signer;
    std::unique_ptr<Workspace> workspace;
};

void ElevatedStartsTest::initTestCase()
{
    // A skip in initTestCase() skips every test of the class.
    if (geteuid() != 0)
        QSKIP("needs root, to install as root and start programs as another user");
    QVERIFY(getpwuid(NobodyUid));
    QVERIFY(server.start());
    signer = platform::generateSigningKey();
    QVERIFY(!signer.privateKey.isEmpty());
    // Tries it out with a harmless command. A refused namespace and a missing unshare both give a
    // result other than 0.
    mountNamespaces = QProcess::execute(QStringLiteral("unshare"), {"--mount", "true"}) == 0;
}

// A macro because QSKIP returns from the function it stands in: in a helper function it would end
// the helper and let the test run on.
#define REQUIRE_MOUNT_NAMESPACES()                                                                            \
    if (!mountNamespaces)                                                                                     \
    QSKIP("needs mount namespaces, to give the unprivileged user a home")

void ElevatedStartsTest::installUpdater(const QString &caller)
{
    // The copy is made by root into root's folder, so the updater finds an installation that the
    // user cannot write to.
    QVERIFY(QFile::copy(UPDATER_TEST_PROGRAM, workspace->install("Updater")));
    workspace->installRecorder(caller);
    // The updater notes its message boxes in the given file instead of the tests having to see
    // them. The tests take an existing file as a sign that a box was shown.
    workspace->writeConfig(server.origin(), workspace->path("bin/elevate"),
                           "[updater]\nmessage_record=" + workspace->path("records/boxes.jsonl").toUtf8() + "\n");
    workspace->setAnswer("run");
}

void ElevatedStartsTest::runUpdateAsUser(const QStringList &updaterArguments, QByteArray *output)
{
    // Needs installUpdater() first and no handover among the records. The user's run ends with 0
    // as soon as it has passed the work on, and the recorder writes the handover only after its
    // pause, hence the polling.
    QCOMPARE(workspace->runAsUser(workspace->install("Updater"), updaterArguments, output), 0);
    QTRY_COMPARE_WITH_TIMEOUT(workspace->handovers().size(), 1, 10000);
    const QStringList command = workspace->handovers().first();
    QCOMPARE(command, QStringList{workspace->install("Updater")} + updaterArguments);
    // `output` now holds what the elevated run printed; the user's run is overwritten. A failed
    // check here returns only from this helper, so callers test currentTestFailed() before they go
    // on.
    QCOMPARE(workspace->runElevated(command, output), 0);
}

void ElevatedStartsTest::init()
{
    // init() runs before each data row as well, so no row sees the files, records, routes or
    // requests of another.
    workspace = std::make_unique<Workspace>();
    QVERIFY(workspace->isValid());
    server.clearRoutes();
    server.clearRequests();
}

void ElevatedStartsTest::callersStartTheUpdaterAndInstallerThroughTheElevationProgram_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QStringList>("callerArguments");
    QTest::addColumn<QByteArray>("versionDocument");
    QTest::addColumn<QString>("started");           // stand-in name, or "installer"
    QTest::addColumn<QStringList>("startedArguments");
    QTest::addColumn<bool>("userOwnsInstallation");
    QTest::addColumn<QString>("elevationProgram");  // relative to the workspace unless absolute or a name
    QTest::addColumn<bool>("elevated");

    // The two documents steer the caller: a higher update_version makes it start the Updater, a
    // higher install_version the downloaded installer.
    const QByteArray newerBuild = R"({"install_version":"1.0.0.0","update_version":"105"})";
    const QByteArray newerInstaller = R"({"install_version":"1.0.0.1","update_version":"0"})";
    // The escapes must arrive as they are: decoded on the way, "p%25w" would turn into "p%w".
    const QString link = QStringLiteral("tarvexupload://resume?user=a%20b&userpw=p%25w&item=1");
    // The leading "--" ends the handler's own options, so "-x" and "--version" among the awkward
    // arguments count as plain values. It is passed on too: the updater is expected to get "/WEB",
    // "--", the eight arguments and the link.
    const QStringList handlerArguments = QStringList{"--"} + AwkwardArguments + QStringList{link};
    const QStringList web = QStringList{"/WEB"} + handlerArguments;

    QTest::newRow("handler, root-owned") << "Drovik" << handlerArguments << newerBuild << "Updater" << web << false
                                         << "bin/elevate" << true;
    // Same start, but the user can write to the folder, so the Updater runs directly and the
    // elevation program stays unused.
    QTest::newRow("handler, user-owned") << "Drovik" << handlerArguments << newerBuild << "Updater" << web << true
                                         << "bin/elevate" << false;
    QTest::newRow("uploader, root-owned") << "Tarvexio" << QStringList() << newerBuild << "Updater"
                                          << QStringList{"/APP"} << false << "bin/elevate" << true;
    QTest::newRow("uploader, user-owned") << "Tarvexio" << QStringList() << newerBuild << "Updater"
                                          << QStringList{"/APP"} << true << "bin/elevate" << false;
    // The installer gets "/AUTO" alone; neither the "--" nor the link is passed to it.
    QTest::newRow("installer, root-owned") << "Drovik" << QStringList{"--", link} << newerInstaller << "installer"
                                           << QStringList{"/AUTO"} << false << "bin/elevate" << true;
    QTest::newRow("installer, user-owned") << "Drovik" << QStringList{"--", link} << newerInstaller << "installer"
                                           << QStringList{"/AUTO"} << true << "bin/elevate" << false;
    // An elevation program that cannot be used: a warning and a direct start.
    QTest::newRow("missing elevation program") << "Drovik" << handlerArguments << newerBuild << "Updater" << web
                                               << false << "/nonexistent/pkexec" << false;
    // A bare name is never looked up in PATH (which holds a "pkexec" here).
    QTest::newRow("elevation program by name") << "Drovik" << handlerArguments << newerBuild << "Updater" << web
                                               << false << "pkexec" << false;
}

void ElevatedStartsTest::callersStartTheUpdaterAndInstallerThroughTheElevationProgram()
{
    QFETCH(QString, caller);
    QFETCH(QStringList, callerArguments);
    QFETCH(QByteArray, versionDocument);
    QFETCH(QString, started);
    QFETCH(QStringList, startedArguments);
    QFETCH(bool, userOwnsInstallation);
    QFETCH(QString, elevationProgram);
    QFETCH(bool, elevated);

    server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(versionDocument));
    server.route("GET", "/html/contents/seller_banner.php", fakehttp::Reply::text("<html></html>"));
    const QByteArray installer = platform::signPayload(workspace->recorderScript("installer"), signer.privateKey);
    server.route("GET", "/yomdar/tarvex_ym_setup.exe",
                 fakehttp::Reply::text(installer, 200, "application/octet-stream"));

    QVERIFY(installation::copyDeliverable(workspace->install(), caller));
    // The uploader gets its site database as well, which the handler rows do without.
    if (caller == QLatin1String("Tarvexio"))
        QVERIFY(QFile::copy(DELIVERY_DIR "/site.db", workspace->install("site.db")));
    workspace->installRecorder("Updater");
    // "bin/elevate" becomes a path in the workspace. "/nonexistent/pkexec" and the bare "pkexec"
    // go into config.ini unchanged, since their form is what those rows are about.
    const QString configured = elevationProgram.contains('/') && !elevationProgram.startsWith('/')
                                   ? workspace->path(elevationProgram)
                                   : elevationProgram;
    workspace->writeConfig(server.origin(), configured,
                           "installer_signer=" + signer.publicKey.toHex() + "\n");
    if (userOwnsInstallation)
        chownTree(workspace->install(), NobodyUid, NogroupGid);

    QProcessEnvironment environment = workspace->userEnvironment();
    // Puts the workspace's "pkexec" ahead of the system's. A lookup by bare name would reach the
    // recorder and leave an elevation record, which the row expects not to exist.
    environment.insert("PATH", workspace->path("bin") + ":" + environment.value("PATH"));
    QByteArray output;
    QCOMPARE(workspace->runAsUser(workspace->install(caller), callerArguments, &output, environment), 0);

    // Left empty for the installer, which the caller downloads to a place of its own choosing;
    // only the file name can be compared then.
    const QString expectedProgram = started == QLatin1String("installer") ? QString() : workspace->install(started);
    if (elevated) {
        QTRY_COMPARE_WITH_TIMEOUT(workspace->elevations().size(), 1, 10000);
        const QStringList handed = workspace->elevations().first();
        if (expectedProgram.isEmpty())
            QVERIFY2(handed.value(0).endsWith("/tarvex_ym_setup.exe"), qPrintable(handed.join('|')));
        else
            QCOMPARE(handed.value(0), expectedProgram);
        QCOMPARE(handed.mid(1), startedArguments);
        // The caller has ended; its waiting copy is the parent.
        QTRY_COMPARE_WITH_TIMEOUT(workspace->elevationParents().size(), 1, 10000);
        // "0 1 2" means that the waiting copy holds nothing but its standard streams: no lock or
        // socket of the ended caller lives on in it.
        QCOMPARE(workspace->elevationParents().first(), (QStringList{workspace->install(caller), "0 1 2"}));
        // The answer is still "record", so nobody carried the start out. A record here would mean
        // that the caller had also started the program directly.
        QVERIFY(workspace->ran(started).isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->ran(started).isEmpty(), 10000);
        QCOMPARE(workspace->ran(started), QStringList{QString::number(NobodyUid)} + startedArguments);
        QVERIFY(workspace->elevations().isEmpty());
        // When the user owns the installation no elevation is tried and no warning is due.
        // Otherwise the direct start is a fallback, and the output must mention it.
        if (!userOwnsInstallation)
            VERIFY_OUTPUT(output.contains("elevation program"), output);
    }
}

void ElevatedStartsTest::updateOfARootOwnedInstallationRestartsTheCaller_data()
{
    QTest::addColumn<QStringList>("updaterArguments");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("callerUid");
    QTest::addColumn<QStringList>("callerArguments");

    // Both return at the user's rights: a handler as root would handle the
    // web page's link with root's upload client and settings.
    QTest::newRow("uploader") << QStringList{"/APP"} << "Tarvexio" << QString::number(NobodyUid)
                              << QStringList{"version", "105"};
    // The handler gets back what followed "/WEB", without the switch itself, while the uploader is
    // told the new build as "version", "105".
    QTest::newRow("handler") << (QStringList{"/WEB"} + AwkwardArguments) << "Drovik" << QString::number(NobodyUid)
                             << AwkwardArguments;
}

void ElevatedStartsTest::updateOfARootOwnedInstallationRestartsTheCaller()
{
    QFETCH(QStringList, updaterArguments);
    QFETCH(QString, caller);
    QFETCH(QString, callerUid);
    QFETCH(QStringList, callerArguments);
    REQUIRE_MOUNT_NAMESPACES();

    const QByteArray changed = "new\n";
    // A post-update program, waited for: it runs with the updater's (root) rights.
    const QByteArray hook = workspace->recorderScript("post-update");
    // The runarg text is one string that the updater has to split with its quotes respected:
    // --after "x y" must arrive as the two arguments "--after" and "x y", as checked further down.
    QJsonObject hookEntry = manifestEntry("post-update", hook);
    hookEntry.insert("run", true);
    hookEntry.insert("runwait", true);
    hookEntry.insert("runarg", "--after \"x y\"");
    server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(R"({"update_version":"105"})"));
    server.route("GET", "/yomdar/update/105/fileinfo.json",
                 fakehttp::Reply::json(QJsonDocument(QJsonObject{{"fileinfo", QJsonArray{manifestEntry("change.txt", changed), hookEntry}}})
                                           .toJson(QJsonDocument::Compact)));
    server.route("GET", ("/yomdar/update/105/" + md5(changed)).toUtf8(), fakehttp::Reply::text(changed));
    server.route("GET", ("/yomdar/update/105/" + md5(hook)).toUtf8(), fakehttp::Reply::text(hook));

    QVERIFY(QFile::copy(UPDATER_TEST_PROGRAM, workspace->install("Updater")));
    workspace->installRecorder(caller);
    // Differs from the manifest's checksum, so the file is due for replacement, and its content
    // tells at any point whether the update has happened.
    writeFile(workspace->install("change.txt"), "old\n");
    workspace->writeConfig(server.origin(), workspace->path("bin/elevate"),
                           "[updater]\nmessage_record=" + workspace->path("records/boxes.jsonl").toUtf8() + "\n");
    workspace->setAnswer("run");

    // Without the rights, the updater hands itself over and ends at once.
    QByteArray output;
    // The steps of runUpdateAsUser() are written out here so that the untouched file can be
    // checked between the user's run and the elevated one.
    QCOMPARE(workspace->runAsUser(workspace->install("Updater"), updaterArguments, &output), 0);
    QTRY_COMPARE_WITH_TIMEOUT(workspace->handovers().size(), 1, 10000);
    const QStringList command = workspace->handovers().first();
    QCOMPARE(command, QStringList{workspace->install("Updater")} + updaterArguments);
    QCOMPARE(readFile(workspace->install("change.txt")), QByteArray("old\n"));

    // The elevated run updates and restarts the caller.
    QCOMPARE(workspace->runElevated(command, &output), 0);
    VERIFY_OUTPUT(!QFileInfo::exists(workspace->path("records/boxes.jsonl")), output);
    QCOMPARE(readFile(workspace->install("change.txt")), changed);
    // Needs no polling, as the updater waits for a "runwait" program. The "0" is root's id: the
    // hook keeps the updater's rights, unlike the caller, which is restarted under the user's id.
    QCOMPARE(workspace->ran("post-update"), (QStringList{"0", "--after", "x y"}));
    QTRY_VERIFY_WITH_TIMEOUT(!workspace->ran(caller).isEmpty(), 10000);
    QCOMPARE(workspace->ran(caller), QStringList{callerUid} + callerArguments);

    // The build is recorded in the user's store, with the user's rights;
    // root's store is never made.
    QCOMPARE(QSettings(workspace->userStore(), QSettings::IniFormat).value("update_version").toInt(), 105);
    verifyStoreIsTheUsers(workspace->userStore(), workspace->path("user/home"));
    // runElevated() sets HOME to the root home of the workspace, so a settings store opened in the
    // ordinary way would have shown up here.
    QVERIFY(!QFileInfo::exists(workspace->rootStoreFolder()));
}

void ElevatedStartsTest::declinedPromptChangesNothing()
{
    server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(R"({"update_version":"105"})"));
    server.route("GET", "/yomdar/update/105/fileinfo.json",
                 fakehttp::Reply::json(QJsonDocument(QJsonObject{{"fileinfo", QJsonArray{manifestEntry("change.txt", "new\n")}}})
                                           .toJson(QJsonDocument::Compact)));
    QVERIFY(QFile::copy(UPDATER_TEST_PROGRAM, workspace->install("Updater")));
    workspace->installRecorder("Tarvexio");
    writeFile(workspace->install("change.txt"), "old\n");
    workspace->writeConfig(server.origin(), workspace->path("bin/elevate"));
    // The recorder then exits with 126, the code pkexec gives when its prompt is dismissed.
    workspace->setAnswer("decline");
    // Names only, which shows added or removed files; the content of change.txt is compared
    // separately below.
    const QStringList before = QDir(workspace->install()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    QCOMPARE(workspace->runAsUser(workspace->install("Updater"), {"/APP"}, &output), 0);
    QTRY_COMPARE_WITH_TIMEOUT(workspace->elevations().size(), 1, 10000);
    QCOMPARE(workspace->elevations().first(), (QStringList{workspace->install("Updater"), "/APP"}));

    // Nothing waits on the refused prompt, and the installation is as it was.
    QTRY_COMPARE_WITH_TIMEOUT(processesOf(workspace->install("Updater")), 0, 10000);
    // The recorder's decline branch ends before any handover is written, and the processes are
    // gone by now, so none can still appear.
    QVERIFY(workspace->handovers().isEmpty());
    QCOMPARE(QDir(workspace->install()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(readFile(workspace->install("change.txt")), QByteArray("old\n"));
    // The routes are in place, so a request would have succeeded and been noted. That there is
    // none shows that the updater asks for its rights before it asks for the version.
    QVERIFY(server.requestsTo("/yomdar/version.json").isEmpty());
    // A start that must not happen cannot be polled for, so a late one gets a moment to show
    // itself.
    QTest::qWait(300);
    QVERIFY(workspace->ran("Tarvexio").isEmpty());
}

void ElevatedStartsTest::postUpdateRunMarkersAreKeptInTheUsersStore()
{
    REQUIRE_MOUNT_NAMESPACES();
    const QByteArray first = workspace->recorderScript("first");
    const QByteArray failing = "#!/bin/sh\nexit 3\n";
    const QByteArray mended = workspace->recorderScript("second");
    // Serves build 105 with the given second program. The first keeps its content and so its
    // checksum in both rounds, while the second gets a new one when it is mended.
    const auto serve = [this, &first](const QByteArray &second) {
        server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(R"({"update_version":"105"})"));
        const QJsonArray entries{waitedProgramEntry("first", first), waitedProgramEntry("second", second)};
        server.route("GET", "/yomdar/update/105/fileinfo.json",
                     fakehttp::Reply::json(QJsonDocument(QJsonObject{{"fileinfo", entries}}).toJson(QJsonDocument::Compact)));
        for (const QByteArray &content : {first, second})
            server.route("GET", ("/yomdar/update/105/" + md5(content)).toUtf8(), fakehttp::Reply::text(content));
    };
    installUpdater("Tarvexio");

    // The second program fails: the build is not recorded, the first
    // program's marker stays, both in the user's store.
    serve(failing);
    QByteArray output;
    runUpdateAsUser({"/APP"}, &output);
    if (QTest::currentTestFailed())
        return;
    // The elevated run ends with 0 even when a post-update program fails, as runUpdateAsUser() has
    // just checked. The box record is what tells failure from success.
    VERIFY_OUTPUT(QFileInfo::exists(workspace->path("records/boxes.jsonl")), output);
    QCOMPARE(workspace->ran("first").value(0), QStringLiteral("0"));
    // One key only: the first program's marker. The second exited with 3 and must not count as
    // done, or the next run would pass over it.
    QCOMPARE(storedKeys(workspace->userStore(), "updater_hook_runs/105").size(), 1);
    QVERIFY(!QSettings(workspace->userStore(), QSettings::IniFormat).contains("update_version"));
    verifyStoreIsTheUsers(workspace->userStore(), workspace->path("user/home"));

    // Run again with the second program mended: the first is not run again.
    workspace->clearRecords();
    // With the old records cleared, an empty ran("first") below means that it did not run in this
    // second round.
    serve(mended);
    runUpdateAsUser({"/APP"}, &output);
    if (QTest::currentTestFailed())
        return;
    VERIFY_OUTPUT(!QFileInfo::exists(workspace->path("records/boxes.jsonl")), output);
    QVERIFY(workspace->ran("first").isEmpty());
    QCOMPARE(workspace->ran("second").value(0), QStringLiteral("0"));
    QCOMPARE(QSettings(workspace->userStore(), QSettings::IniFormat).value("update_version").toInt(), 105);
    // Looks at the group above the build numbers: once the build is recorded, no markers are left
    // for any build.
    QVERIFY(storedKeys(workspace->userStore(), "updater_hook_runs").isEmpty());
    // The caller is started only now, after the successful round, and the updater does not wait
    // for it, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(workspace->ran("Tarvexio"), (QStringList{QString::number(NobodyUid), "version", "105"}),
                              10000);
    verifyStoreIsTheUsers(workspace->userStore(), workspace->path("user/home"));
    QVERIFY(!QFileInfo::exists(workspace->rootStoreFolder()));
}

void ElevatedStartsTest::linkInTheUsersStoreLeadsRootNowhere_data()
{
    QTest::addColumn<QString>("link");   // below the user's home
    QTest::addColumn<QString>("target"); // below the root-only folder
    // An empty target makes the link point at root's folder itself, so a followed link would
    // create or change yomdar.conf in there.
    QTest::newRow("store folder") << ".config/Tarvex" << "";
    // Here the folder is the user's and only the file is a link; following it would change the 7
    // in root.conf to 105.
    QTest::newRow("store file") << ".config/Tarvex/yomdar.conf" << "root.conf";
}

void ElevatedStartsTest::linkInTheUsersStoreLeadsRootNowhere()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    REQUIRE_MOUNT_NAMESPACES();

    // A folder only root may enter, holding a file of root's.
    const QString rootOnly = workspace->path("rootonly");
    QVERIFY(QDir().mkpath(rootOnly));
    QVERIFY(QFile::setPermissions(rootOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A well-formed settings file with a build of its own, so a write through the link would
    // succeed and show as changed content.
    writeFile(rootOnly + "/root.conf", "[General]\nupdate_version=7\n");
    const QString linkPath = workspace->path("user/home/" + link);
    // Creates only what lies above the link: ".config" in the first row, ".config/Tarvex" in the
    // second. The link's own place must still be free.
    QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
    QVERIFY(QFile::link(QDir(rootOnly).filePath(target), linkPath));
    // Runs after the link is made, so the link belongs to the user as if the user had made it,
    // while the folder and file it leads to stay root's.
    chownTree(workspace->path("user/home"), NobodyUid, NogroupGid);
    // Gives the folder that holds the link the 0700 of a regular store folder, so that the link is
    // the only thing out of the ordinary.
    QVERIFY(QFile::setPermissions(QFileInfo(linkPath).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray changed = "new\n";
    server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(R"({"update_version":"105"})"));
    server.route("GET", "/yomdar/update/105/fileinfo.json",
                 fakehttp::Reply::json(QJsonDocument(QJsonObject{{"fileinfo", QJsonArray{manifestEntry("change.txt", changed)}}})
                                           .toJson(QJsonDocument::Compact)));
    server.route("GET", ("/yomdar/update/105/" + md5(changed)).toUtf8(), fakehttp::Reply::text(changed));
    installUpdater("Tarvexio");
    QByteArray output;
    runUpdateAsUser({"/APP"}, &output);
    if (QTest::currentTestFailed())
        return;

    // Root's folder and file are as they were. The files are installed, but
    // the build cannot be recorded with the user's rights: the run ends with
    // its failure box.
    QCOMPARE(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"root.conf"});
    // The whole content is compared, as a rewrite with the same value could still reorder or add
    // lines.
    QCOMPARE(readFile(rootOnly + "/root.conf"), QByteArray("[General]\nupdate_version=7\n"));
    // The link must also survive: it is neither removed nor replaced by a regular file.
    QVERIFY(QFileInfo(linkPath).isSymLink());
    QVERIFY(!QFileInfo::exists(workspace->rootStoreFolder()));
    QCOMPARE(readFile(workspace->install("change.txt")), changed);
    // The files are in place although the build is not recorded, so the box is the only sign to
    // the user that the run did not complete.
    VERIFY_OUTPUT(QFileInfo::exists(workspace->path("records/boxes.jsonl")), output);
}

// The test needs an event loop for its server and timers but no window of its own; the programs
// that it starts are given the offscreen platform.
QTEST_GUILESS_MAIN(ElevatedStartsTest)
#include "tst_elevatedstarts.moc"
