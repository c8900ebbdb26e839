// The updater program run as a process in a temporary installation folder
// against the fake update server: a whole run, the single-instance lock
// between processes, and the failure exits with their boxes.

#include "DeliverableNames.h"
#include "FakeHttpServer.h"
#include "UpdaterNames.h"
#include "UpdaterTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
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

// Makes one manifest entry from the content the file should have, so checksum and size agree.
// entry("tool.bin", "fresh\n", "bin") gives size 6 and filepath "bin"; without a folder the
// filepath key is left out, which places the file in the installation folder itself. The same MD5
// also names the file on the server.
QJsonObject entry(const QString &name, const QByteArray &content, const QString &folder = QString())
{
    QJsonObject object{{"filename", name}, {"checksum", md5(content)}, {"size", content.size()}};
    if (!folder.isEmpty())
        object.insert("filepath", folder);
    return object;
}

} // namespace

// init() gives each test, and each data row, a fresh installation with a copy of the updater and a
// configuration that points it at the fake server. A test then sets up routes and local files,
// starts the program through run() or start(), and judges it from outside: exit code, stderr,
// recorded boxes, files on disk, requests received and the stored version. Refusals and failed
// updates exit with 0 too, so the exit code alone proves little.
class UpdaterProcessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void installsTheChangedFiles();
    void secondInstanceIsRefused();
    void failureExits_data();
    void failureExits();
    void endlessRepliesAreBrokenOff_data();
    void endlessRepliesAreBrokenOff();
    void shippedProgramHasNoTestHooks();
    void handlerArgumentsAreNotQtOptions_data();
    void handlerArgumentsAreNotQtOptions();

private:
    QString install() const { return workspace->filePath("inst"); }
    // Lies next to the installation folder, not in it. The configuration written by init() passes
    // this path to the updater as message_record.
    QString boxFile() const { return workspace->filePath("boxes.jsonl"); }
    // Starts the installed updater with `arguments`.
    std::unique_ptr<QProcess> start(const QStringList &arguments);
    // Runs it to its end; stderr is kept in `log`.
    int run(const QStringList &arguments, QString *log, int timeoutMs = 30000);
    QStringList boxes() const;
    void serveBuild(const QJsonArray &entries);

    // Held by pointer so that init() can replace both for each run. install() and boxFile() read
    // the workspace and work only between init() and cleanup().
    std::unique_ptr<QTemporaryDir> workspace;
    std::unique_ptr<fakehttp::Server> server;
};

void UpdaterProcessTest::init()
{
    workspace = std::make_unique<QTemporaryDir>();
    server = std::make_unique<fakehttp::Server>();
    // The server is started before the configuration below takes its origin.
    QVERIFY(server->start());
    QVERIFY(QDir().mkpath(install()));
    const QString name = QString::fromLatin1(deliverable::Updater);
    const QString program = QStringLiteral(UPDATER_TEST_PROGRAM);
    // QFile::copy() carries the permissions over, so the copy can be executed. The updater runs
    // from the installation folder it is to change.
    QVERIFY2(QFile::copy(program, install() + "/" + name), qPrintable(program));
    writeFile(install() + "/" + QString::fromLatin1(deliverable::ImplementationConfig),
              QStringLiteral("[hosts]\nupdate=%1\n[updater]\nmessage_record=%2\n")
                  .arg(server->origin(), boxFile())
                  .toUtf8());
    // These settings belong to the user and outlive the temporary folder. Without clearing them, a
    // 105 stored by an earlier test would still be there; sync() writes the change out before the
    // updater process starts.
    QSettings settings("Tarvex", "yomdar");
    settings.clear();
    settings.sync();
}

// Called after failed tests as well. Destroying the QTemporaryDir deletes the installation and
// everything recorded beside it.
void UpdaterProcessTest::cleanup()
{
    server.reset();
    workspace.reset();
}

// Returns without waiting, so a program that cannot be started shows up only in the caller's next
// wait. The working directory is the workspace, not the installation, so the updater cannot rely
// on being started in its own folder. Destroying the QProcess kills a program still running, which
// covers tests that stop early.
std::unique_ptr<QProcess> UpdaterProcessTest::start(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(install() + "/" + QString::fromLatin1(deliverable::Updater));
    process->setArguments(arguments);
    process->setWorkingDirectory(workspace->path());
    process->start();
    return process;
}

// Gives -1 if the program did not finish in time or did not start, and -2 if it crashed, so
// neither can pass for an exit code of 0. On -1 the log keeps its old content; otherwise it is
// replaced, not extended.
int UpdaterProcessTest::run(const QStringList &arguments, QString *log, int timeoutMs)
{
    auto process = start(arguments);
    if (!process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished();
        return -1;
    }
    if (log)
        *log = QString::fromUtf8(process->readAllStandardError());
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
}

QStringList UpdaterProcessTest::boxes() const
{
    QStringList result;
    const QList<QByteArray> lines = readFile(boxFile()).split('\n');
    for (const QByteArray &line : lines) {
        // The piece after the last line break is no JSON and becomes an empty object, which is
        // skipped.
        const QJsonObject box = QJsonDocument::fromJson(line).object();
        if (!box.isEmpty())
            result << box.value("title").toString() + "|" + box.value("text").toString();
    }
    return result;
}

// Announces version 105 and its manifest, but no file contents: a test routes only the downloads
// it wants to succeed. The number in the version document and the one in the manifest path must
// stay the same.
void UpdaterProcessTest::serveBuild(const QJsonArray &entries)
{
    server->route("GET", "/yomdar/version.json", fakehttp::Reply::json("{\"update_version\":\"105\"}"));
    server->route("GET", "/yomdar/update/105/fileinfo.json", fakehttp::Reply::json(manifest(entries)));
}

void UpdaterProcessTest::installsTheChangedFiles()
{
    writeFile(install() + "/keep.txt", "same\n");
    writeFile(install() + "/change.txt", "old\n");
    const QByteArray changed = "new\n";
    const QByteArray fresh = "fresh\n";
    serveBuild({entry("keep.txt", "same\n"), entry("change.txt", changed), entry("tool.bin", fresh, "bin")});
    // Downloads are addressed by the MD5 of their content, not by file name. "same\n" gets no
    // route, as keep.txt already matches and must not be fetched.
    for (const QByteArray &content : {changed, fresh})
        server->route("GET", ("/yomdar/update/105/" + md5(content)).toUtf8(), fakehttp::Reply::text(content));

    QString log;
    QCOMPARE(run({}, &log), 0); // mode 0: the update runs, nothing is restarted
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n') + log));
    QCOMPARE(readFile(install() + "/change.txt"), changed);
    // The folder "bin" did not exist before the run, so the update has to create it.
    QCOMPARE(readFile(install() + "/bin/tool.bin"), fresh);
    QCOMPARE(readFile(install() + "/keep.txt"), QByteArray("same\n"));
    QVERIFY(!QFileInfo::exists(install() + "/.tarvex-updater-backup"));
    // A new QSettings object reads what the other process stored.
    QCOMPARE(QSettings("Tarvex", "yomdar").value("update_version").toInt(), 105);
    QCOMPARE(server->requestsTo(("/yomdar/update/105/" + md5("same\n")).toUtf8()).size(), 0);
}

void UpdaterProcessTest::secondInstanceIsRefused()
{
    fakehttp::Reply stall;
    // The unanswered request holds the first updater in the middle of its run, so it keeps the
    // lock for as long as the test needs.
    stall.neverAnswer = true;
    server->route("GET", "/yomdar/version.json", stall);
    auto first = start({"/APP"});
    // A request from the first updater shows it is past the lock. Starting the second one earlier
    // could let that one win.
    QVERIFY(server->waitForRequests(1, 15000));

    QString log;
    // A refused start also exits with 0; the message in the log and the unchanged request count
    // tell it from a normal run.
    QCOMPARE(run({"/APP"}, &log, 15000), 0);
    QVERIFY2(log.contains(QStringLiteral("다른 Updater 인스턴스가 실행 중입니다.")), qPrintable(log));
    QCOMPARE(server->requestCount(), 1);
    QVERIFY(boxes().isEmpty());

    // The kernel gives the lock up with the process: the next start works.
    first->kill();
    QVERIFY(first->waitForFinished());
    // Replaces the stalling reply, so that the next run ends by itself. Its single request brings
    // the count from 1 to 2.
    server->route("GET", "/yomdar/version.json", fakehttp::Reply::notFound());
    QCOMPARE(run({}, &log, 15000), 0);
    QCOMPARE(server->requestCount(), 2);
    QVERIFY2(log.contains(QStringLiteral("버전 정보를 가져오지 못했습니다: ")), qPrintable(log));
}

// The expected box is written as "title|text", the form boxes() returns. "<install>" stands for
// the installation folder, whose path is known only once the row runs.
void UpdaterProcessTest::failureExits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("logged");
    QTest::newRow("download does not verify")
        << "checksum" << QStringLiteral("업데이트 실패|업데이트 파일을 준비하지 못했습니다.")
        << QStringLiteral("체크섬이 다릅니다: change.txt");
    QTest::newRow("unsafe entry")
        << "unsafe" << QStringLiteral("업데이트 실패|업데이트 파일을 준비하지 못했습니다.")
        << QStringLiteral("안전하지 않은 업데이트 경로입니다: ../outside");
    QTest::newRow("unrecoverable session")
        << "recovery"
        << QStringLiteral("업데이트 실패|이전 업데이트를 안전하게 복구하지 못했습니다. 백업을 보존했으며 "
                          "프로그램을 실행하지 않습니다.\n<install>/.tarvex-updater-backup")
        << QStringLiteral("저널이 없는 원본 백업을 보존합니다: ");
}

void UpdaterProcessTest::failureExits()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(QString, logged);
    box.replace("<install>", QFileInfo(install()).absoluteFilePath());
    writeFile(install() + "/change.txt", "old\n");

    if (kind == "checksum") {
        serveBuild({entry("change.txt", "new\n")});
        // "NEW\n" is 4 bytes long like "new\n", so the size agrees and only the checksum can
        // refuse it.
        server->route("GET", ("/yomdar/update/105/" + md5("new\n")).toUtf8(), fakehttp::Reply::text("NEW\n"));
    } else if (kind == "unsafe") {
        QJsonObject bad = entry("x.txt", "x");
        bad.insert("filepath", "../outside");
        serveBuild({bad});
    } else {
        // A session folder with a saved original but no journal. The good build served next to it
        // makes the later count of 0 requests meaningful: the updater stopped before asking for
        // anything.
        writeFile(install() + "/.tarvex-updater-backup/session-1-2/originals/change.txt", "older\n");
        serveBuild({});
    }

    QString log;
    QCOMPARE(run({"/APP"}, &log), 0);
    // The whole list is compared, so a second box would fail the test as well. A restart would
    // bring one, since no uploader is installed here.
    QCOMPARE(boxes(), QStringList{box}); // and no restart of the caller
    QVERIFY2(log.contains(logged), qPrintable(log));
    QCOMPARE(readFile(install() + "/change.txt"), QByteArray("old\n"));
    if (kind == "recovery") {
        QCOMPARE(server->requestCount(), 0);
        QCOMPARE(readFile(install() + "/.tarvex-updater-backup/session-1-2/originals/change.txt"),
                 QByteArray("older\n"));
    } else {
        QVERIFY(!QFileInfo::exists(install() + "/.tarvex-updater-backup"));
        // This is where "../outside" leads from the installation folder.
        QVERIFY(!QFileInfo::exists(workspace->filePath("outside")));
    }
    // A failed update must not store the new version.
    QCOMPARE(QSettings("Tarvex", "yomdar").value("update_version", 0).toInt(), 0);
}

// A reply without end: the documents are broken off at the reply bound and
// the check fails; a file is broken off once it passes its manifest size.
// The server stops at 160 MiB, so a run without the bounds stays finite.
void UpdaterProcessTest::endlessRepliesAreBrokenOff_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::newRow("version document") << "version" << QStringLiteral("버전 정보를 가져오지 못했습니다: ");
    QTest::newRow("manifest") << "manifest" << QStringLiteral("업데이트 목록을 가져오지 못했습니다: ");
    // The text stops right before the received byte count, which the test reads from the log.
    QTest::newRow("file") << "file" << QStringLiteral("파일 크기가 다릅니다: change.txt (예상 4, 수신 ");
}

void UpdaterProcessTest::endlessRepliesAreBrokenOff()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    writeFile(install() + "/change.txt", "old\n");
    serveBuild({entry("change.txt", "new\n")});
    fakehttp::Reply endless = fakehttp::Reply::json(kind == "version" ? "{\"update_version\":\"105\"}" : "[]");
    endless.endlessBody = true;
    // A chunked reply gives no total length in advance, so the bound on a document can only be
    // kept while reading it.
    endless.chunked = kind != "file";
    endless.closeAfterBodyBytes = qint64(160) * 1024 * 1024;
    const QByteArray path = kind == "version"    ? QByteArray("/yomdar/version.json")
                            : kind == "manifest" ? QByteArray("/yomdar/update/105/fileinfo.json")
                                                 : ("/yomdar/update/105/" + md5("new\n")).toUtf8();
    // Set after serveBuild(), so that for the two documents the endless reply takes the place of
    // the good one.
    server->route("GET", path, endless);

    QString log;
    QCOMPARE(run({}, &log), 0);
    QVERIFY2(log.contains(logged), qPrintable(log));
    QCOMPARE(readFile(install() + "/change.txt"), QByteArray("old\n"));
    QVERIFY(!QFileInfo::exists(install() + "/.tarvex-updater-backup"));
    if (kind == "file") {
        // Broken off within the first read, not after the whole body.
        const int from = log.indexOf(logged) + logged.size();
        // Takes the digits between the expected text and the next ")": "65536)" gives 65536. Text
        // that is no number gives 0 and fails the check for more than 4 bytes.
        const qint64 received = log.mid(from, log.indexOf(')', from) - from).toLongLong();
        // The upper limit is 4194308 bytes, far below the 167772160 at which the server stops, so
        // reading to the end cannot pass.
        QVERIFY2(received > 4 && received <= 4 + 4 * 1024 * 1024, qPrintable(log));
        QCOMPARE(boxes(), QStringList{QStringLiteral("업데이트 실패|업데이트 파일을 준비하지 못했습니다.")});
    } else {
        QVERIFY2(log.contains(QStringLiteral("broken off: longer than 16777216 bytes")), qPrintable(log));
        // A document that cannot be fetched is only logged, while a file that cannot be prepared
        // also shows a box.
        QVERIFY(boxes().isEmpty());
    }
}

void UpdaterProcessTest::shippedProgramHasNoTestHooks()
{
    // The shipped program in place of the test program, with a fault plan
    // and a message record in the installation, as an update could put them
    // there: neither may change what it does.
    const QString name = QString::fromLatin1(deliverable::Updater);
    QVERIFY(QFile::remove(install() + "/" + name));
    QVERIFY(QFile::copy(QStringLiteral(DELIVERY_DIR "/") + name, install() + "/" + name));
    const QString plan = install() + "/" + QString::fromLatin1(updaternames::FaultPlan);
    const QString trace = workspace->filePath("trace-outside");
    // Followed, this plan would make the first change fail and leave a trace file in the
    // workspace. Both effects are looked for at the end.
    writeFile(plan, ("fail 1\ntrace " + trace + "\n").toUtf8());
    QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner);
    writeFile(install() + "/change.txt", "old\n");
    serveBuild({entry("change.txt", "new\n")});
    server->route("GET", ("/yomdar/update/105/" + md5("new\n")).toUtf8(), fakehttp::Reply::text("new\n"));

    // "/APP" with no uploader installed: the restart fails with a box, which
    // the shipped program shows (and waits on) rather than records.
    auto process = start({"/APP"});
    QString log;
    // Each read empties the process's stderr buffer, so the pieces are added up in the log; the
    // text may arrive split over several tries.
    QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(process->readAllStandardError()))
                                 .contains(QStringLiteral("프로그램을 일반 권한으로 실행하지 못했습니다")),
                             20000);
    // Gives a program that only logs the failure and exits the time to end, so that "still
    // running" means it is waiting.
    QTest::qWait(300);
    QCOMPARE(process->state(), QProcess::Running); // the box is open
    process->kill();
    QVERIFY(process->waitForFinished());

    QCOMPARE(readFile(install() + "/change.txt"), QByteArray("new\n")); // "fail 1" was not followed
    QVERIFY(!QFileInfo::exists(trace));
    QCOMPARE(readFile(plan), ("fail 1\ntrace " + trace + "\n").toUtf8()); // never read
    // The configuration from init() still names this file, so its absence shows that the setting
    // had no effect.
    QVERIFY(!QFileInfo::exists(boxFile()));
    QCOMPARE(QSettings("Tarvex", "yomdar").value("update_version").toInt(), 105);
}

// Each row holds arguments Qt programs normally take for themselves, once without a "--" in front.
// The "--" belongs to the forwarded arguments and has to arrive as well.
void UpdaterProcessTest::handlerArgumentsAreNotQtOptions_data()
{
    QTest::addColumn<QStringList>("handlerArguments");
    QTest::newRow("platform") << QStringList{"--", "-platform", "nonexistent"};
    QTest::newRow("plugin path") << QStringList{"--", "-platformpluginpath", "/nonexistent/plugins"};
    QTest::newRow("style sheet") << QStringList{"-stylesheet=/nonexistent.qss", "tarvexupload://resume?item=1"};
}

void UpdaterProcessTest::handlerArgumentsAreNotQtOptions()
{
    // What the handler forwards after "/WEB" comes from a web page: the
    // updater runs as usual and gives it back to the handler unchanged.
    QFETCH(QStringList, handlerArguments);
    const QString handler = install() + "/" + QString::fromLatin1(deliverable::Handler);
    const QString record = workspace->filePath("handler-arguments");
    writeFile(handler, ("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + ".part' && mv '" + record + ".part' '"
                        + record + "'\n").toUtf8());
    // A newly written file is not executable, and the updater has to be able to start this one.
    QFile::setPermissions(handler, QFile::permissions(handler) | QFile::ExeOwner);
    serveBuild({});

    QString log;
    QCOMPARE(run(QStringList{"/WEB"} + handlerArguments, &log), 0);
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n') + log));
    // The updater can exit before the handler it started has finished writing.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 10000);
    QStringList forwarded;
    for (const QByteArray &argument : readFile(record).split('\0'))
        forwarded << QString::fromLocal8Bit(argument);
    // Splitting after each NUL leaves an empty last piece: three arguments give four pieces.
    forwarded.removeLast(); // after the last NUL
    QCOMPARE(forwarded, handlerArguments);
    // An empty manifest changes no file but still counts as an update to 105.
    QCOMPARE(QSettings("Tarvex", "yomdar").value("update_version").toInt(), 105);
}

QTEST_GUILESS_MAIN(UpdaterProcessTest)
#include "tst_updaterprocess.moc"
