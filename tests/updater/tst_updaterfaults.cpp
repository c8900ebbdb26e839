// Crash safety of a whole update. In process, a fault plan makes every
// single change of the file system fail in turn, or every change from the
// N-th on (which leaves the disk exactly as a kill before the N-th change
// does), also a second time inside the recovery of such a run; the next
// starts must always bring the installation back to one side, lose nothing
// of the user's, and report a success only for an update that really
// completed. Real SIGKILLs of the test program during a throttled download
// and during the install prove the same for a process that dies.

#include "DeliverableNames.h"
#include "FakeHttpServer.h"
#include "FileOps.h"
#include "ImplementationConfig.h"
#include "InstanceLock.h"
#include "ProcessElevation.h"
#include "ShellExecute.h"
#include "Updater.h"
#include "UpdaterNames.h"
#include "UpdaterTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace fixture;

namespace {

void makeExecutable(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

int lineCount(const QString &path)
{
    const QByteArray data = readFile(path);
    return data == "<missing>" ? 0 : data.count('\n');
}

enum class Outcome { Finished, Killed, Hung };

} // namespace

Q_DECLARE_METATYPE(FileOps::FaultKind)

class UpdaterFaultTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyChange_data();
    void everyChange();
    void secondFaultInsideRecovery();
    void killDuringThrottledDownload();
    void killDuringInstall();

private:
    using Files = QMap<QString, QByteArray>;

    QString install(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? workspace->filePath("inst") : workspace->filePath("inst/" + relative);
    }
    QString restarts() const { return workspace->filePath("restarts"); }
    QString hookRuns() const { return workspace->filePath("hook-runs"); }
    QString trace() const { return workspace->filePath("trace"); }
    QString backupRoot() const { return install(".tarvex-updater-backup"); }

    void prepareInstallation(const QByteArray &bigFile = QByteArray());
    void serveBuild(bool versionAvailable, int bytesPerSecond = 0);
    // Runs one updater in process with "/APP" until its dialog closed, the
    // fault plan applying to it alone; returns the number of changes it
    // counted, or -1 when it did not end.
    int runInProcess(FileOps::FaultKind kind = FileOps::FaultKind::None, int change = 0);
    // Runs the test program once with "/APP".
    Outcome runProgram(QString *log = nullptr);
    std::unique_ptr<QProcess> startProgram();
    Files installed() const;
    int storedBuild() const;
    // All that must hold once a run started after a fault has recovered.
    void checkOneSide(const QString &context);

    std::unique_ptr<QTemporaryDir> workspace;
    std::unique_ptr<fakehttp::Server> server;
    Files oldFiles, newFiles;
    QJsonArray manifest;
};

void UpdaterFaultTest::initTestCase()
{
    recordMessagesAndBoxes();
    // In process, the caller's restart and the post-update program are
    // recorded as the installation's scripts record them (their command
    // lines, one a line), without starting a process for each run.
    updaterrun::overrideElevationForTesting(updaterrun::Elevation::Limited);
    platform::setShellExecuteInterceptor(
        [this](const platform::ShellExecuteRequest &request, platform::ShellExecuteResult &result) {
            const bool hook = QFileInfo(request.program).fileName() == QLatin1String("setup.sh");
            QFile record(hook ? hookRuns() : restarts());
            result.started = record.open(QIODevice::WriteOnly | QIODevice::Append)
                && record.write(request.arguments.join(' ').toUtf8() + '\n') > 0;
            result.finished = result.started && request.wait;
            return true;
        });
}

void UpdaterFaultTest::init()
{
    // A memory file system where there is one: these runs cut an update
    // short, they do not lose power, so syncs to a disk only cost time.
    const bool memory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    workspace = memory ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvex-updater-faults-XXXXXX"))
                       : std::make_unique<QTemporaryDir>();
    QVERIFY(workspace->isValid());
    server = std::make_unique<fakehttp::Server>();
    QVERIFY(server->start());
    QSettings settings("Tarvex", "yomdar");
    settings.clear();
    settings.sync();
    prepareInstallation();
}

void UpdaterFaultTest::cleanup()
{
    server.reset();
    workspace.reset();
}

void UpdaterFaultTest::prepareInstallation(const QByteArray &bigFile)
{
    QDir(install()).removeRecursively();
    QVERIFY(QDir().mkpath(install()));
    ImplementationConfig::instance().setValue("hosts/update", server->origin());
    Updater::installDirOverride = install();
    // The caller: records each restart with its arguments.
    writeFile(install(deliverable::Uploader),
              QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(restarts()).toUtf8());
    makeExecutable(install(deliverable::Uploader));

    const QByteArray newSetup = QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(hookRuns()).toUtf8();
    oldFiles = {{"a.txt", "old a\n"}, {"setup.sh", "#!/bin/sh\nexit 0\n"}, {"keep.txt", "same\n"},
                {"user.txt", "the user's own file\n"}};
    newFiles = oldFiles;
    newFiles["a.txt"] = bigFile.isEmpty() ? QByteArray("new a\n") : bigFile;
    newFiles["setup.sh"] = newSetup;
    newFiles["data/new.dat"] = "fresh\n";
    for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
        writeFile(install(it.key()), it.value());
    makeExecutable(install("setup.sh"));

    const auto entry = [&](const QString &name, const QString &folder) {
        const QByteArray &content = newFiles[folder.isEmpty() ? name : folder + "/" + name];
        QJsonObject object{{"filename", name}, {"checksum", md5(content)}, {"size", QString::number(content.size())}};
        if (!folder.isEmpty())
            object.insert("filepath", folder);
        return object;
    };
    QJsonObject hook = entry("setup.sh", QString());
    hook.insert("run", true);
    hook.insert("runwait", true);
    hook.insert("runarg", "--once \"x y\"");
    manifest = QJsonArray{entry("a.txt", QString()), entry("keep.txt", QString()), entry("new.dat", "data"), hook};
}

void UpdaterFaultTest::serveBuild(bool versionAvailable, int bytesPerSecond)
{
    server->clearRoutes();
    if (!versionAvailable) {
        server->route("GET", "/yomdar/version.json", fakehttp::Reply::notFound());
        return;
    }
    server->route("GET", "/yomdar/version.json", fakehttp::Reply::json("{\"update_version\":\"105\"}"));
    server->route("GET", "/yomdar/update/105/fileinfo.json",
                  fakehttp::Reply::json(QJsonDocument(QJsonObject{{"fileinfo", manifest}}).toJson()));
    for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
        fakehttp::Reply reply = fakehttp::Reply::text(it.value(), 200, "application/octet-stream");
        reply.bytesPerSecond = bytesPerSecond;
        server->route("GET", ("/yomdar/update/105/" + md5(it.value())).toUtf8(), reply);
    }
}

int UpdaterFaultTest::runInProcess(FileOps::FaultKind kind, int change)
{
    releaseSingleInstance();
    FileOps::resetChangeCount();
    FileOps::setFaultPlan(kind, change);
    bool ended = false;
    {
        Updater updater(1, QStringList());
        updater.show();
        QElapsedTimer timer;
        timer.start();
        while (updater.isVisible() && timer.elapsed() < 30000)
            QTest::qWait(1);
        ended = !updater.isVisible();
    }
    FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
    releaseSingleInstance();
    return ended ? FileOps::changeCount() : -1;
}

std::unique_ptr<QProcess> UpdaterFaultTest::startProgram()
{
    const QString updater = install(deliverable::Updater);
    if (!QFileInfo::exists(updater)) {
        QFile::copy(QStringLiteral(UPDATER_TEST_PROGRAM), updater);
        writeFile(install(deliverable::ImplementationConfig),
                  QStringLiteral("[hosts]\nupdate=%1\n[updater]\nmessage_record=%2\n")
                      .arg(server->origin(), workspace->filePath("boxes"))
                      .toUtf8());
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(install(deliverable::Updater));
    process->setArguments({"/APP"});
    process->setWorkingDirectory(workspace->path());
    // The caller must be restarted with the updater's own rights here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("SUDO_UID");
    environment.remove("PKEXEC_UID");
    process->setProcessEnvironment(environment);
    process->start();
    return process;
}

Outcome UpdaterFaultTest::runProgram(QString *log)
{
    auto process = startProgram();
    if (!process->waitForFinished(30000)) {
        process->kill();
        process->waitForFinished();
        return Outcome::Hung;
    }
    if (log)
        *log = QString::fromUtf8(process->readAllStandardError());
    return process->exitStatus() == QProcess::NormalExit ? Outcome::Finished : Outcome::Killed;
}

UpdaterFaultTest::Files UpdaterFaultTest::installed() const
{
    Files files;
    QDirIterator it(install(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(install()).relativeFilePath(it.next());
        if (relative.startsWith(".tarvex-updater-backup/") || relative == deliverable::Updater
            || relative == deliverable::ImplementationConfig || relative == deliverable::Uploader)
            continue;
        files.insert(relative, readFile(it.filePath()));
    }
    return files;
}

int UpdaterFaultTest::storedBuild() const
{
    return QSettings("Tarvex", "yomdar").value("update_version", 0).toInt();
}

void UpdaterFaultTest::checkOneSide(const QString &context)
{
    const Files now = installed();
    QVERIFY2(now == oldFiles || now == newFiles,
             qPrintable(context + ": mixed installation: " + QStringList(now.keys()).join(',')));
    QVERIFY2(!QFileInfo::exists(backupRoot()), qPrintable(context + ": backup root left"));
    // The folder the update made for its new file goes with it.
    if (now == oldFiles)
        QVERIFY2(!QFileInfo::exists(install("data")), qPrintable(context + ": created folder left"));
    if (storedBuild() == 105)
        QVERIFY2(now == newFiles, qPrintable(context + ": build recorded for an incomplete update"));
}

void UpdaterFaultTest::everyChange_data()
{
    QTest::addColumn<FileOps::FaultKind>("kind");
    QTest::newRow("the change fails") << FileOps::FaultKind::Fail;
    QTest::newRow("every change from it on fails, as a kill before it") << FileOps::FaultKind::FailFrom;
}

void UpdaterFaultTest::everyChange()
{
    QFETCH(FileOps::FaultKind, kind);
    int total = -1;
    for (int n = 1; total < 0 || n <= total + 1; ++n) {
        const QString context = QStringLiteral("%1 at change %2").arg(QTest::currentDataTag()).arg(n);
        init();
        serveBuild(true);
        const int changes = runInProcess(kind, n);
        QVERIFY2(changes >= 0, qPrintable(context));
        if (changes < n) {
            // The plan lay beyond the last change: a complete, clean run.
            QCOMPARE(installed(), newFiles);
            QCOMPARE(storedBuild(), 105);
            QVERIFY(!QFileInfo::exists(backupRoot()));
            QTRY_COMPARE(readFile(restarts()), QByteArray("version 105\n"));
            QCOMPARE(lineCount(hookRuns()), 1);
            QVERIFY2(n > 20, qPrintable(QStringLiteral("only %1 changes counted").arg(changes)));
            if (total < 0) {
                total = changes;
                continue;
            }
            break;
        }
        const bool completed = storedBuild() == 105;
        if (completed)
            QVERIFY2(installed() == newFiles, qPrintable(context + ": build recorded for an incomplete update"));
        // A faulted run restarts its caller only after it completed.
        const int firstRestarts = lineCount(restarts());
        QVERIFY2(firstRestarts == 0 || completed, qPrintable(context + ": restarted after an incomplete update"));

        // Next start: recovery, then no update on offer; the caller restarts.
        serveBuild(false);
        QVERIFY2(runInProcess() >= 0, qPrintable(context));
        checkOneSide(context);
        QTRY_COMPARE(lineCount(restarts()), firstRestarts + 1);
        if (!completed)
            QCOMPARE(readFile(restarts()), QByteArray("version 0\n"));

        // And a normal run completes the update.
        serveBuild(true);
        QVERIFY2(runInProcess() >= 0, qPrintable(context));
        QVERIFY2(installed() == newFiles, qPrintable(context + "\n" + messages().join('\n')));
        QCOMPARE(storedBuild(), 105);
        QVERIFY2(!QFileInfo::exists(backupRoot()), qPrintable(context));
        QTRY_COMPARE(lineCount(restarts()), firstRestarts + 2);
        QVERIFY(readFile(restarts()).endsWith("version 105\n"));
        QVERIFY2(lineCount(hookRuns()) <= 1, qPrintable(context + ": post-update program ran twice"));
        if (completed)
            QCOMPARE(lineCount(hookRuns()), 1);
        if (lineCount(hookRuns()) == 1)
            QCOMPARE(readFile(hookRuns()), QByteArray("--once x y\n"));
    }
}

void UpdaterFaultTest::secondFaultInsideRecovery()
{
    // First find the changes of the install phase: between the journal
    // "installing" and "committed".
    serveBuild(true);
    FileOps::setTracePath(trace());
    QVERIFY(runInProcess() >= 0);
    FileOps::setTracePath(QString());
    QList<int> installChanges;
    int commits = 0;
    for (const QString &line : QString::fromUtf8(readFile(trace())).split('\n', Qt::SkipEmptyParts)) {
        if (line.section(' ', 1, 1) == "commit" && line.endsWith("transaction.json"))
            ++commits;
        else if (commits == 1)
            installChanges << line.section(' ', 0, 0).toInt();
    }
    QVERIFY(installChanges.size() >= 6);

    for (int n : qAsConst(installChanges)) {
        for (int m = 1;; ++m) {
            const QString context =
                QStringLiteral("cut at change %1, recovery cut at change %2").arg(n).arg(m);
            init();
            serveBuild(true);
            QVERIFY2(runInProcess(FileOps::FaultKind::FailFrom, n) >= n, qPrintable(context));
            QVERIFY(QFileInfo::exists(backupRoot()));
            serveBuild(false);
            const int recoveryChanges = runInProcess(FileOps::FaultKind::FailFrom, m);
            QVERIFY2(recoveryChanges >= 0, qPrintable(context));
            const bool hit = recoveryChanges >= m;
            if (hit)
                QVERIFY2(runInProcess() >= 0, qPrintable(context));
            checkOneSide(context);
            QCOMPARE(storedBuild(), 0);
            if (!hit)
                break;
        }
    }
}

void UpdaterFaultTest::killDuringThrottledDownload()
{
    serveBuild(true, 2);
    auto process = startProgram();
    QTRY_VERIFY_WITH_TIMEOUT(QDir(backupRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1, 15000);
    const QString session = backupRoot() + "/" + QDir(backupRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(session + "/downloads"), 15000);
    QTest::qWait(300); // the first body is trickling in
    process->kill();
    QVERIFY(process->waitForFinished());
    QCOMPARE(installed(), oldFiles);

    serveBuild(false);
    QCOMPARE(runProgram(), Outcome::Finished);
    QCOMPARE(installed(), oldFiles);
    QVERIFY(!QFileInfo::exists(backupRoot()));
    serveBuild(true);
    QCOMPARE(runProgram(), Outcome::Finished);
    QCOMPARE(installed(), newFiles);
    QCOMPARE(storedBuild(), 105);
    QCOMPARE(lineCount(hookRuns()), 1);
}

void UpdaterFaultTest::killDuringInstall()
{
    // A large changed file keeps the install busy hashing long enough to be
    // caught in the middle.
    QByteArray big(48 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); i += 4096)
        big[i] = char(i / 4096);
    prepareInstallation(big);
    serveBuild(true);
    auto process = startProgram();
    bool caught = false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000 && process->state() != QProcess::NotRunning) {
        QDirIterator sessions(backupRoot(), {"transaction.json"}, QDir::Files, QDirIterator::Subdirectories);
        if (sessions.hasNext()) {
            process->kill();
            caught = true;
            break;
        }
        QTest::qWait(1);
    }
    QVERIFY(process->waitForFinished());
    if (!caught)
        QSKIP("the install ended before it could be interrupted");
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);

    serveBuild(false);
    QCOMPARE(runProgram(), Outcome::Finished);
    checkOneSide("killed during the install");
    serveBuild(true);
    QCOMPARE(runProgram(), Outcome::Finished);
    QCOMPARE(installed(), newFiles);
    QCOMPARE(storedBuild(), 105);
}

QTEST_MAIN(UpdaterFaultTest)
#include "tst_updaterfaults.moc"
