// The uploader's start as a program: the version check's outcomes, one
// instance per user (also after a crash), and the missing upload client.

#include "ClientClassStore.h"
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "ImplementationConfig.h"
#include "InstallationFolder.h"
#include "UploaderStart.h"
#include "UrlRecorder.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {
// The key under which the tests register the upload client in ClientClassStore and take it out
// again.
const char *UploadClientClass = "{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}";

// A copy of the uploader in a folder of its own, with a config.ini pointing
// at the fake server and a stand-in updater that records its arguments.
struct Installation {
    // Deletes the folder when the Installation goes. The tests declare the Installation before the
    // RunningProgram, so the process is killed before its folder disappears.
    QTemporaryDir folder;
    QString program() const { return folder.filePath(QStringLiteral("Tarvexio")); }
    QString updaterLog() const { return folder.filePath(QStringLiteral("updater-arguments.txt")); }

    bool create(const fakehttp::Server &server)
    {
        if (!installation::copyDeliverable(folder.path(), QStringLiteral("Tarvexio")))
            return false;
        QFile::copy(QStringLiteral(DELIVERY_DIR "/site.db"), folder.filePath(QStringLiteral("site.db")));
        if (!installation::writeHostsConfig(folder.path(), server.origin()))
            return false;
        // The script finds its own folder through $0, so the log lands beside it whatever the
        // working directory is. It writes its arguments as one line to the file that updaterLog()
        // names.
        installation::writeScript(folder.filePath(QStringLiteral("Updater")),
                                  "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/updater-arguments.txt\"\n");
        return true;
    }
};

// Collects output in the caller's buffer and searches all of it each time, so a text split over
// two reads is still found. As the buffer outlives the call, a second wait on the same process can
// look for another text without losing what was read before.
bool waitForOutput(QProcess &process, const QByteArray &text, QByteArray &seen, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        // Waits in slices of 100 ms so that the end of the process and the deadline are both
        // noticed soon.
        process.waitForReadyRead(100);
        seen += process.readAll();
        // A process that has ended sends nothing more: the rest of its output is fetched and the
        // wait stops early instead of using up the time.
        if (process.state() == QProcess::NotRunning) {
            seen += process.readAll();
            break;
        }
    }
    return seen.contains(text);
}

// A started uploader, killed when the test leaves its scope on any path,
// also when an early check fails.
class RunningProgram {
public:
    RunningProgram(const QString &program, const QStringList &arguments) : process(new QProcess)
    {
        // Joins standard error to standard output, so a single read sees log messages whichever
        // channel they use.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
    }
    ~RunningProgram()
    {
        // A process that has already ended needs no kill. Otherwise the wait after the kill lets
        // it end properly, since destroying a QProcess that still runs makes Qt warn.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    RunningProgram(RunningProgram &&) = default;
    QProcess *operator->() const { return process.get(); }
    QProcess &operator*() const { return *process; }

private:
    std::unique_ptr<QProcess> process;
};

// Qt keeps permissions as one hexadecimal digit each for owner, current user, group and others.
// The mask drops the digit for the current user, so a reported 0x7755 becomes 0x7055 and compares
// like the familiar 755.
int fileMode(const QString &path)
{
    return int(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
}
} // namespace

// Most tests copy the uploader into a folder of its own, start it as a separate process and judge
// it by its output, exit code and files. One fake server serves them all: initTestCase() starts it
// once, and init() puts the harmless version document back before each test. The upload client
// check alone runs inside the test process.
class TestUploaderStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void newerBuildStartsUpdaterAndEnds();
    void runStartedByUpdaterDoesNotStartItAgain();
    void stalledUpdateHostDoesNotHang();
    void secondStartEndsAndRaisesFirst();
    void crashedFirstInstanceDoesNotBlock();
    void missingUploadClientPointsToDownload();
    void settingsStoreIsMadePrivate();

private:
    void serveVersion(const QByteArray &document)
    {
        // Routing the same path again replaces the earlier reply, which is how a test overrides
        // the document from init().
        server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(document));
    }
    static RunningProgram start(Installation &installation, const QStringList &arguments = {})
    {
        return RunningProgram(installation.program(), arguments);
    }

    fakehttp::Server server;
};

void TestUploaderStart::initTestCase()
{
    QVERIFY(server.start());
    server.route("GET", "/html/contents/seller_banner.php", fakehttp::Reply::text("<html></html>", 200, "text/html"));
    // The upload client is "installed" for the started uploaders.
    QVERIFY(ClientClassStore().registerClient(QString::fromLatin1(UploadClientClass), QStringLiteral("/bin/true")));
}

void TestUploaderStart::init()
{
    // Neither an installer newer than the program nor a newer build, so a start with this document
    // goes straight to the main window.
    serveVersion(R"({"install_version":"1.0.0.0","update_version":"0"})");
}

void TestUploaderStart::newerBuildStartsUpdaterAndEnds()
{
    serveVersion(R"({"install_version":"1.0.0.0","update_version":"105"})");
    Installation installation;
    QVERIFY(installation.create(server));
    RunningProgram uploader = start(installation);
    QVERIFY(uploader->waitForFinished(30000));
    QCOMPARE(uploader->exitCode(), 0);
    QVERIFY(!uploader->readAll().contains("main window shown"));
    // The updater is a process of its own and may still be writing after the uploader has ended,
    // so its log is polled for.
    QTRY_VERIFY(QFile::exists(installation.updaterLog()));
    QFile log(installation.updaterLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // trimmed() removes the line feed that echo adds.
    QCOMPARE(log.readAll().trimmed(), QByteArray("/APP"));
}

void TestUploaderStart::runStartedByUpdaterDoesNotStartItAgain()
{
    serveVersion(R"({"install_version":"1.0.0.0","update_version":"105"})");
    Installation installation;
    QVERIFY(installation.create(server));
    // The document is the same as in the test before; just these arguments make the difference.
    // They tell the uploader that the updater has already run for build 105.
    RunningProgram uploader = start(installation, {QStringLiteral("version"), QStringLiteral("105")});
    QByteArray output;
    QVERIFY2(waitForOutput(*uploader, "main window shown", output, 30000), output.constData());
    QVERIFY(!QFile::exists(installation.updaterLog()));
}

void TestUploaderStart::stalledUpdateHostDoesNotHang()
{
    fakehttp::Reply stalled;
    stalled.neverAnswer = true;
    server.route("GET", "/yomdar/version.json", stalled);
    // Forgets the requests of earlier tests, so the wait below counts the request of this start.
    server.clearRequests();
    Installation installation;
    QVERIFY(installation.create(server));
    QElapsedTimer clock;
    clock.start();
    RunningProgram uploader = start(installation);
    // Once the request is in, the first uploader is known to be inside its version check with no
    // window yet.
    QVERIFY(server.waitForRequests(1, 20000));

    // A second start while the first still waits for the version document
    // finds no window to raise and ends silently.
    RunningProgram second = start(installation);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);

    QByteArray output;
    // This wait allows more time than the clock check below, which sets the real limit: 30 seconds
    // for everything since the first start, the second start included.
    QVERIFY2(waitForOutput(*uploader, "main window shown", output, 40000), output.constData());
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(!output.contains("brought the main window forward"));
}

void TestUploaderStart::secondStartEndsAndRaisesFirst()
{
    Installation installation;
    QVERIFY(installation.create(server));
    RunningProgram first = start(installation);
    QByteArray firstOutput;
    QVERIFY2(waitForOutput(*first, "main window shown", firstOutput, 30000), firstOutput.constData());

    // Taken after the first uploader has shown its window, so its own request is already counted
    // and any increase would come from the second one.
    const int versionRequests = server.requestsTo("/yomdar/version.json").size();
    RunningProgram second = start(installation);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!second->readAll().contains("main window shown"));
    QCOMPARE(server.requestsTo("/yomdar/version.json").size(), versionRequests); // ended before the check
    // Reuses firstOutput, so a message that arrived with an earlier read isn't missed.
    QVERIFY2(waitForOutput(*first, "brought the main window forward", firstOutput, 10000), firstOutput.constData());
}

void TestUploaderStart::crashedFirstInstanceDoesNotBlock()
{
    Installation installation;
    QVERIFY(installation.create(server));
    RunningProgram first = start(installation);
    QByteArray output;
    QVERIFY2(waitForOutput(*first, "main window shown", output, 30000), output.constData());
    ::kill(pid_t(first->processId()), SIGKILL);
    // SIGKILL can't be caught, so the uploader gets no chance to clean up. Waiting here makes sure
    // that it is gone before the next start.
    QVERIFY(first->waitForFinished(5000));

    RunningProgram next = start(installation);
    QByteArray nextOutput;
    QVERIFY2(waitForOutput(*next, "main window shown", nextOutput, 30000), nextOutput.constData());
}

void TestUploaderStart::missingUploadClientPointsToDownload()
{
    QVERIFY(ClientClassStore().unregisterClient(QString::fromLatin1(UploadClientClass)));
    // The check runs in this process, so the hosts are set directly here; the config.ini of an
    // Installation plays no part.
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex_app"), server.origin());
    UrlRecorder urls;
    dialogsupport::DialogAnswerer answers;
    answers.accept();
    QVERIFY(!checkUploadClient());
    QCOMPARE(answers.messages(),
             QStringList{QStringLiteral("Tarvex 업로드 클라이언트가 설치되지 않았습니다. 설치후 다시 실행 해주세요.")});
    QCOMPARE(urls.opened, QList<QUrl>{QUrl(server.url("/app/Tarvex_uploader.exe"))});

    // Shows the good case and also puts the client back, which the uploader started by the next
    // test needs.
    QVERIFY(ClientClassStore().registerClient(QString::fromLatin1(UploadClientClass), QStringLiteral("/bin/true")));
    QVERIFY(checkUploadClient());
    // Still one answered dialog: the successful check asked nothing.
    QCOMPARE(answers.answeredCount(), 1);
}

// The store that will hold the enciphered password: a loose one left by an
// earlier build is tightened at start, before anything is written to it.
void TestUploaderStart::settingsStoreIsMadePrivate()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tarvex");
    const QString file = folder + QStringLiteral("/yomdar.conf");
    QVERIFY(QDir().mkpath(folder));
    QFile loose(file);
    // Append creates the file if it is missing and keeps the contents of one that is there.
    QVERIFY(loose.open(QIODevice::Append));
    loose.close();
    QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7055)));
    QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6044)));
    // Confirms the loose starting state, as otherwise the final comparison could pass without the
    // uploader having changed anything.
    QCOMPARE(fileMode(folder), 0x7055); // rwxr-xr-x
    QCOMPARE(fileMode(file), 0x6044);   // rw-r--r--

    Installation installation;
    QVERIFY(installation.create(server));
    RunningProgram uploader = start(installation);
    QByteArray output;
    QVERIFY2(waitForOutput(*uploader, "main window shown", output, 30000), output.constData());
    // Group and others lose all their rights, while the owner keeps full use of the folder and
    // read and write on the file.
    QCOMPARE(fileMode(folder), 0x7000); // rwx------
    QCOMPARE(fileMode(file), 0x6000); // rw-------
}

int main(int argc, char **argv)
{
    // Takes effect only if set before the application object exists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestUploaderStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploaderstart.moc"
