// The updater's run in process against the fake update server: start-up,
// the version document and the manifest, and the download phase with its
// staging files, up to the install of what was staged.

#include "FailureNotifier.h"
#include "FakeHttpServer.h"
#include "FileOps.h"
#include "ImplementationConfig.h"
#include "InstallId.h"
#include "InstanceLock.h"
#include "Updater.h"
#include "UpdaterNames.h"
#include "UpdaterTestSupport.h"
#include "UpdaterUi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// Runs the real Updater dialog in the test process against a local fake HTTP server and judges
// each run from outside: by the requests that arrived, the captured log lines and boxes, the
// stored settings and the files on disk. init() builds a new installation folder and server for
// each data row, and cleanup() takes them down. Most tests set their routes, call runUpdater(),
// which returns once the dialog has closed, and then inspect the updater, which lives until
// cleanup(). Mode 1 makes an attempted restart visible as a box, because the folder holds no
// program to start; mode 0 restarts nothing.
Q_DECLARE_METATYPE(fakehttp::Reply)

using namespace fixture;

namespace {

// Builds one manifest entry whose checksum and size really belong to `content`. The size goes in
// as a decimal string, and "filepath" is left out for a file directly in the installation folder.
QJsonObject entry(const QString &name, const QByteArray &content, const QString &folder = QString())
{
    QJsonObject object{{"filename", name}, {"checksum", md5(content)},
                       {"size", QString::number(content.size())}};
    if (!folder.isEmpty())
        object.insert("filepath", folder);
    return object;
}

// A TLS server on 127.0.0.1 that answers every request with a redirect to
// `location` ("%1" is replaced by its own origin), and records the paths.
class RedirectingTlsServer : public QTcpServer {
public:
    QSslCertificate certificate;
    QSslKey key;
    QString location;
    QStringList paths;

protected:
    // QTcpServer calls this for each new connection. The certificate and key must be on the socket
    // before startServerEncryption(), and the slot is connected before it too, so that no
    // decrypted request is missed. `buffer` is shared with the lambda and lives as long as that
    // connection; the socket itself belongs to the server object.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A request may arrive in several pieces, so nothing is answered until the blank line
            // that ends the header has come.
            if (!buffer->contains("\r\n\r\n"))
                return;
            // The second word of "GET /path?query HTTP/1.1" is the path with its query; value(1)
            // gives an empty entry when there is none.
            paths << QString::fromLatin1(buffer->split(' ').value(1));
            // The origin is put in only now because the port is not known before listen().
            // replace() changes its string in place, so it works on a copy and `location` keeps
            // its "%1" for the next request.
            const QString target = QString(location).replace(
                "%1", QStringLiteral("https://127.0.0.1:%1").arg(serverPort()));
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + target.toUtf8()
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            buffer->clear();
        });
        socket->startServerEncryption();
    }
};

const QString kPrepareFailed = QStringLiteral("업데이트 실패|업데이트 파일을 준비하지 못했습니다.");

} // namespace

class UpdaterChainTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogCannotBeClosedWhileWorking();
    void secondInstanceTouchesNothing();
    void forcePassSkipsTheUpdate();
    void versionFailures_data();
    void versionFailures();
    void channelAndBuild_data();
    void channelAndBuild();
    void redirectToPlainHttpIsRefused_data();
    void redirectToPlainHttpIsRefused();
    void manifestFailures_data();
    void manifestFailures();
    void emptyManifestGoesStraightToTheEnd();
    void stagesExactlyTheChangedFiles();
    void downloadFailures_data();
    void downloadFailures();
    void writeFailureDuringDownload();
    void dialogStaysResponsiveWithALargeFile();
    void unsafeEntries_data();
    void unsafeEntries();

private:
    // Runs one updater until its dialog closed; false on a timeout.
    bool runUpdater(int mode = 1, int timeoutMs = 15000);
    void serveVersion(const QByteArray &body, int status = 200);
    void serveFile(const QByteArray &content, int build = 105);
    bool installationUnchanged() const;
    QString install() const { return installation->path(); }
    QString backupRoot() const { return installation->filePath(".tarvex-updater-backup"); }
    QStringList fileRequests() const;

    std::unique_ptr<QTemporaryDir> installation;
    std::unique_ptr<fakehttp::Server> server;
    std::unique_ptr<Updater> updater;
    QMap<QString, QByteArray> installedBefore;
};

void UpdaterChainTest::initTestCase()
{
    // Done once for the process: a second call would store captureMessages() as its own previous
    // handler, and a fatal message would then call it without end. Boxes go to a list, so no modal
    // window waits for a click.
    recordMessagesAndBoxes();
}

// Resets process-wide values as well as the files: the update host, the folder override, the
// timeout and both settings stores outlive a test, and one test's short timeout or stored beta
// flag would otherwise steer the next.
void UpdaterChainTest::init()
{
    installation = std::make_unique<QTemporaryDir>();
    QVERIFY(installation->isValid());
    server = std::make_unique<fakehttp::Server>();
    QVERIFY(server->start());
    ImplementationConfig::instance().setValue("hosts/update", server->origin());
    Updater::installDirOverride = install();
    Updater::transferTimeoutMs = 60000;
    QSettings().clear();
    QSettings("Tarvex", "yomdar").clear();
    boxes().clear();
    messages().clear();

    // The manifests below name keep.txt and change.txt; user.txt is never listed, so it must come
    // through an update untouched.
    installedBefore = {{"keep.txt", "same content\n"}, {"change.txt", "old content\n"},
                       {"user.txt", "the user's own file\n"}};
    for (auto it = installedBefore.cbegin(); it != installedBefore.cend(); ++it)
        writeFile(installation->filePath(it.key()), it.value());
}

// The updater goes first, while the server and the folder it works with still exist. The instance
// lock is then given up, because an Updater that finds it held does no update.
void UpdaterChainTest::cleanup()
{
    updater.reset();
    releaseSingleInstance();
    server.reset();
    installation.reset();
}

// qWait() runs the event loop, which the updater needs for its network replies. The dialog closing
// by itself is the sign that the run is over, whether it succeeded or failed. On false the updater
// may still be at work, so callers check the result before anything else.
bool UpdaterChainTest::runUpdater(int mode, int timeoutMs)
{
    updater = std::make_unique<Updater>(mode, QStringList());
    updater->show();
    QElapsedTimer timer;
    timer.start();
    while (updater->isVisible() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !updater->isVisible();
}

void UpdaterChainTest::serveVersion(const QByteArray &body, int status)
{
    server->route("GET", "/yomdar/version.json", fakehttp::Reply::json(body, status));
}

// Files are addressed by build number and MD5, not by name, so two manifest entries with the same
// content are served by one route.
void UpdaterChainTest::serveFile(const QByteArray &content, int build)
{
    server->route("GET", QStringLiteral("/yomdar/update/%1/%2").arg(build).arg(md5(content)).toUtf8(),
                  fakehttp::Reply::text(content, 200, "application/octet-stream"));
}

// Compares the files init() wrote and requires the backup root to be gone. Additional files are
// not noticed, so tests that offer a new file look for it themselves.
bool UpdaterChainTest::installationUnchanged() const
{
    for (auto it = installedBefore.cbegin(); it != installedBefore.cend(); ++it) {
        if (readFile(installation->filePath(it.key())) != it.value())
            return false;
    }
    return !QFileInfo::exists(backupRoot());
}

// Gives the last path segment, the MD5, of each file request in order of arrival, repeats
// included. The manifest lies under the same prefix and is left out by its name.
QStringList UpdaterChainTest::fileRequests() const
{
    QStringList paths;
    for (const fakehttp::Request &request : server->requests()) {
        const QString path = QString::fromUtf8(request.path);
        if (path.startsWith("/yomdar/update/") && !path.endsWith("/fileinfo.json"))
            paths << path.section('/', -1);
    }
    return paths;
}

void UpdaterChainTest::dialogCannotBeClosedWhileWorking()
{
    // A reply that never comes holds the updater in its working state for as long as the checks
    // need.
    fakehttp::Reply stall;
    stall.neverAnswer = true;
    server->route("GET", "/yomdar/version.json", stall);
    updater = std::make_unique<Updater>(0, QStringList());
    updater->show();
    QVERIFY(server->waitForRequests(1));

    QCOMPARE(updater->windowTitle(), QStringLiteral("Tarvex Updater"));
    QVERIFY(!updater->windowIcon().availableSizes().isEmpty());
    QVERIFY(updater->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(updater->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(updater->minimumSize(), QSize(442, 92));
    QCOMPARE(updater->maximumSize(), QSize(442, 92));
    QCOMPARE(updater->ui->statusLabel->text(), QStringLiteral("업데이트 중입니다..."));
    QCOMPARE(updater->ui->updateProgress->maximum(), 0); // busy until the manifest is read

    // A QDialog handles Escape through reject() and a window close through closeEvent(), so both
    // ways have to be refused. The short wait lets a delayed close take effect before the check.
    QTest::keyClick(updater.get(), Qt::Key_Escape);
    QTest::keyClick(updater.get(), Qt::Key_F4, Qt::AltModifier);
    updater->close();
    QTest::qWait(50);
    QVERIFY(updater->isVisible());
}

// The test takes the lock before the Updater is built, playing the instance that already runs. The
// new one shows its notice and closes on its own without an error: no request, no box, `failed`
// unset, and both the old session and the fault plan still there.
void UpdaterChainTest::secondInstanceTouchesNothing()
{
    // An earlier session that recovery would refuse: it must stay untouched.
    writeFile(backupRoot() + "/session-1-1/originals/change.txt", "kept");
    // A fault plan is for the instance that works on the installation only.
    const QString plan = installation->filePath(updaternames::FaultPlan);
    writeFile(plan, "fail 1\n");
    QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(acquireSingleInstance(installIdFor(install())));
    updater = std::make_unique<Updater>(1, QStringList());
    QCOMPARE(updater->ui->updateLabel->text(), QStringLiteral("이미 업데이트 중입니다"));
    updater->show();
    QTRY_VERIFY(!updater->isVisible());
    QVERIFY(messages().contains(QStringLiteral("다른 Updater 인스턴스가 실행 중입니다.")));
    QCOMPARE(server->requestCount(), 0);
    QVERIFY(boxes().isEmpty());
    QVERIFY(!updater->failed);
    QCOMPARE(readFile(backupRoot() + "/session-1-1/originals/change.txt"), QByteArray("kept"));
    QCOMPARE(readFile(plan), QByteArray("fail 1\n"));
}

void UpdaterChainTest::forcePassSkipsTheUpdate()
{
    QSettings("Tarvex", "yomdar").setValue("force_pass", "yes");
    // Recovery still runs first: a session without journal or backups goes.
    writeFile(backupRoot() + "/session-9-9/downloads/1-x.download", "partial");
    QVERIFY(runUpdater(1));
    QCOMPARE(server->requestCount(), 0);
    QVERIFY(!QFileInfo::exists(backupRoot()));
    QVERIFY(installationUnchanged());
    QCOMPARE(updater->build, 0);
    // The caller is restarted: here its program is missing, which says so.
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().first().startsWith(QStringLiteral("프로그램 실행 실패|")));
}

// `fetch` goes with a failed request and `value` with an unusable number. The text after some of
// the prefixes varies, so the test compares only how a message starts.
void UpdaterChainTest::versionFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // prefix of the warning
    const QString fetch = QStringLiteral("버전 정보를 가져오지 못했습니다: ");
    const QString value = QStringLiteral("서버 버전 값이 올바르지 않습니다.");
    QTest::newRow("304") << 304 << QByteArray() << fetch;
    QTest::newRow("404") << 404 << QByteArray("{}") << fetch;
    // The body is a good version document, so only the status can make this row fail.
    QTest::newRow("500") << 500 << QByteArray("{\"update_version\":\"105\"}") << fetch;
    // `[1]` is valid JSON, so the parser reports error 0; the run fails because the top level is
    // not an object.
    QTest::newRow("array") << 200 << QByteArray("[1]")
                           << QStringLiteral("JSON 해석 실패(0): no error occurred");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("JSON 해석 실패(");
    QTest::newRow("fraction") << 200 << QByteArray("{\"update_version\":105.5}") << value;
    QTest::newRow("negative") << 200 << QByteArray("{\"update_version\":\"-1\"}") << value;
    // 2147483648 is one above the largest 32-bit int, so it cannot become a build number.
    QTest::newRow("too large") << 200 << QByteArray("{\"update_version\":\"2147483648\"}") << value;
    QTest::newRow("bool") << 200 << QByteArray("{\"update_version\":true}") << value;
    QTest::newRow("null") << 200 << QByteArray("{\"update_version\":null}") << value;
    QTest::newRow("missing") << 200 << QByteArray("{\"update_beta_version\":\"7\"}") << value;
}

void UpdaterChainTest::versionFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QSettings("Tarvex", "yomdar").setValue("update_version", 42);
    serveVersion(body, status);
    QVERIFY(runUpdater(1));

    QVERIFY(updater->failed);
    QCOMPARE(updater->ui->updateLabel->text(), QStringLiteral("업데이트 확인 실패"));
    bool logged = false;
    for (const QString &m : qAsConst(messages()))
        logged = logged || m.startsWith(message);
    QVERIFY2(logged, qPrintable(messages().join('\n')));
    // One request only: the version is not asked for again and no manifest is fetched.
    QCOMPARE(server->requestCount(), 1);
    // Nothing was installed, the caller is started again with the old build.
    QVERIFY(installationUnchanged());
    QCOMPARE(updater->build, 42);
    QCOMPARE(QSettings("Tarvex", "yomdar").value("update_version").toInt(), 42);
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().first().startsWith(QStringLiteral("프로그램 실행 실패|")));
}

// Only a single "y", in either case, picks the beta number; "yes" and an empty string stay on the
// normal one. A number is accepted with quotes, without them and as 105.0, and 0 is a valid build.
void UpdaterChainTest::channelAndBuild_data()
{
    QTest::addColumn<QVariant>("beta"); // invalid: not stored
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("build");
    const QByteArray both = "{\"update_version\":\"105\",\"update_beta_version\":\"106\"}";
    QTest::newRow("default channel") << QVariant() << both << 105;
    QTest::newRow("beta y") << QVariant("y") << both << 106;
    QTest::newRow("beta Y") << QVariant("Y") << both << 106;
    QTest::newRow("beta N") << QVariant("N") << both << 105;
    QTest::newRow("beta yes") << QVariant("yes") << both << 105;
    QTest::newRow("beta empty") << QVariant("") << both << 105;
    QTest::newRow("number") << QVariant() << QByteArray("{\"update_version\":105}") << 105;
    QTest::newRow("number 105.0") << QVariant() << QByteArray("{\"update_version\":105.0}") << 105;
    QTest::newRow("zero") << QVariant() << QByteArray("{\"update_version\":\"0\"}") << 0;
}

void UpdaterChainTest::channelAndBuild()
{
    QFETCH(QVariant, beta);
    QFETCH(QByteArray, body);
    QFETCH(int, build);
    // An invalid QVariant means the setting is absent; the run then stores "N" itself, while an
    // existing value, even an empty one, is left as it was.
    if (beta.isValid())
        QSettings("Tarvex", "yomdar").setValue("beta", beta);
    serveVersion(body);
    server->route("GET", QStringLiteral("/yomdar/update/%1/fileinfo.json").arg(build).toUtf8(),
                  fakehttp::Reply::json(manifest({})));
    QVERIFY(runUpdater(0));
    QCOMPARE(updater->build, build);
    QCOMPARE(QSettings("Tarvex", "yomdar").value("beta").toString(),
             beta.isValid() ? beta.toString() : QStringLiteral("N"));

    const QList<fakehttp::Request> requests = server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QByteArray("/yomdar/version.json"));
    // toULongLong() also returns 0 for text that is no number, so a real 0 is accepted separately.
    QVERIFY(requests.at(0).queryValue("rand").toULongLong() > 0
            || requests.at(0).queryValue("rand") == "0");
    QCOMPARE(requests.at(1).target, QStringLiteral("/yomdar/update/%1/fileinfo.json").arg(build).toUtf8());
}

void UpdaterChainTest::redirectToPlainHttpIsRefused_data()
{
    QTest::addColumn<bool>("toPlain");
    QTest::newRow("https to http") << true;
    QTest::newRow("https to https") << false;
}

// Both rows end with `failed` set: in the second one "/moved" answers with a redirect to itself,
// so no version document ever arrives. The rows are told apart by who was asked: a refused
// downgrade stops after one TLS request, while a followed redirect shows up as a second path.
void UpdaterChainTest::redirectToPlainHttpIsRefused()
{
    QFETCH(bool, toPlain);
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support");
    QTemporaryDir keys;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", keys.filePath("key.pem"), "-out", keys.filePath("cert.pem")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate");

    RedirectingTlsServer tls;
    tls.certificate = QSslCertificate(readFile(keys.filePath("cert.pem")));
    tls.key = QSslKey(readFile(keys.filePath("key.pem")), QSsl::Rsa);
    QVERIFY(!tls.certificate.isNull() && !tls.key.isNull());
    tls.location = toPlain ? server->url("/yomdar/version.json") : QStringLiteral("%1/moved");
    QVERIFY(tls.listen(QHostAddress::LocalHost));
    // The plain server has a good answer ready, so following the redirect would count as a request
    // and could succeed.
    serveVersion("{\"update_version\":\"105\"}");

    // Trust the test certificate, so that only the redirect rule decides.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(tls.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    ImplementationConfig::instance().setValue("hosts/update",
                                              QStringLiteral("https://127.0.0.1:%1").arg(tls.serverPort()));
    const bool done = runUpdater(0);
    // Put back before QVERIFY, which returns from the function when it fails and would leave the
    // certificate trusted for later tests.
    QSslConfiguration::setDefaultConfiguration(previous);
    QVERIFY(done);

    QVERIFY(updater->failed);
    QVERIFY(!tls.paths.isEmpty());
    QVERIFY(tls.paths.first().startsWith("/yomdar/version.json?rand="));
    if (toPlain) {
        // The plain server is never asked.
        QCOMPARE(server->requestCount(), 0);
        QCOMPARE(tls.paths.size(), 1);
    } else {
        QVERIFY(tls.paths.size() > 1);
        QCOMPARE(tls.paths.at(1), QStringLiteral("/moved"));
    }
    bool logged = false;
    for (const QString &m : qAsConst(messages()))
        logged = logged || m.startsWith(QStringLiteral("버전 정보를 가져오지 못했습니다: "));
    QVERIFY(logged);
    QVERIFY(installationUnchanged());
}

void UpdaterChainTest::manifestFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << 404 << QByteArray() << QStringLiteral("업데이트 목록을 가져오지 못했습니다: ");
    QTest::newRow("not JSON") << 200 << QByteArray("{\"fileinfo\":[") << QStringLiteral("JSON 해석 실패(");
    QTest::newRow("fileinfo object") << 200 << QByteArray("{\"fileinfo\":{}}")
                                     << QStringLiteral("업데이트 목록에 fileinfo 배열이 없습니다.");
    QTest::newRow("fileinfo missing") << 200 << QByteArray("{}")
                                      << QStringLiteral("업데이트 목록에 fileinfo 배열이 없습니다.");
}

void UpdaterChainTest::manifestFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    serveVersion("{\"update_version\":\"105\"}");
    server->route("GET", "/yomdar/update/105/fileinfo.json", fakehttp::Reply::json(body, status));
    QVERIFY(runUpdater(1));
    QVERIFY(updater->failed);
    bool logged = false;
    for (const QString &m : qAsConst(messages()))
        logged = logged || m.startsWith(message);
    QVERIFY2(logged, qPrintable(messages().join('\n')));
    // The restart already passes the server's build number.
    QCOMPARE(updater->build, 105);
    QVERIFY(installationUnchanged());
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().first().startsWith(QStringLiteral("프로그램 실행 실패|")));
}

// With nothing to install the run still counts as a finished update: build 105 is stored, no file
// is requested and no box appears.
void UpdaterChainTest::emptyManifestGoesStraightToTheEnd()
{
    serveVersion("{\"update_version\":\"105\"}");
    server->route("GET", "/yomdar/update/105/fileinfo.json", fakehttp::Reply::json(manifest({})));
    QVERIFY(runUpdater(0));
    QVERIFY(!updater->failed);
    QVERIFY(boxes().isEmpty());
    QVERIFY(fileRequests().isEmpty());
    QVERIFY(installationUnchanged());
    QCOMPARE(QSettings("Tarvex", "yomdar").value("update_version").toInt(), 105);
}

void UpdaterChainTest::stagesExactlyTheChangedFiles()
{
    const QByteArray changed = "new content\n";
    const QByteArray fresh = "a new file\n";
    serveVersion("{\"update_version\":\"105\"}");
    // Entry 1 matches the file on disk, 2 replaces one, 3 is new in a new folder, and 4 is a new
    // file with the content of 2.
    QJsonArray entries{entry("keep.txt", installedBefore.value("keep.txt")),
                             entry("change.txt", changed), entry("new.bin", fresh, "sub\\deeper"),
                             entry("copy.txt", changed)};
    // Without a size the download is accepted at any length whose MD5 fits.
    QJsonObject unsized = entries.at(3).toObject();
    unsized.remove("size");
    entries.replace(3, unsized);
    server->route("GET", "/yomdar/update/105/fileinfo.json", fakehttp::Reply::json(manifest(entries)));
    serveFile(changed);
    serveFile(fresh);

    // The trace lies outside the installation, so it does not mix with the files under test, and
    // the process id keeps parallel runs apart. The staging files are gone after the install, so
    // their names are read from the trace.
    const QString trace = QDir(QDir::tempPath()).filePath("upda-trace-" + QString::number(qApp->applicationPid()));
    QFile::remove(trace);
    FileOps::setTracePath(trace);
    const bool done = runUpdater(0);
    // Switched off before the first check that can leave the function, or later tests would go on
    // writing to this file.
    FileOps::setTracePath(QString());
    QVERIFY(done);
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n')));
    QVERIFY(!updater->failed);

    // Only the changed files were fetched; two targets of one content twice.
    QCOMPARE(fileRequests(), QStringList({md5(changed), md5(fresh), md5(changed)}));
    for (const fakehttp::Request &request : server->requests()) {
        if (request.path != "/yomdar/version.json")
            QVERIFY(request.query.isEmpty());
    }
    // The bar counts manifest entries, the unchanged one included, not downloads: 4 entries, 3
    // requests.
    QCOMPARE(updater->ui->updateProgress->maximum(), 4);
    QCOMPARE(updater->ui->updateProgress->value(), 4);

    // Each download was committed into its own staging file, named by its
    // position and checksum.
    const QString traced = QString::fromUtf8(readFile(trace));
    QFile::remove(trace);
    QVERIFY(traced.contains(QStringLiteral("downloads/2-%1.download").arg(md5(changed))));
    QVERIFY(traced.contains(QStringLiteral("downloads/3-%1.download").arg(md5(fresh))));
    QVERIFY(traced.contains(QStringLiteral("downloads/4-%1.download").arg(md5(changed))));
    // Positions follow the manifest, so keep.txt uses up number 1 without a staging file.
    QVERIFY(!traced.contains(QStringLiteral("downloads/1-")));

    QCOMPARE(readFile(installation->filePath("change.txt")), changed);
    QCOMPARE(readFile(installation->filePath("copy.txt")), changed);
    QCOMPARE(readFile(installation->filePath("sub/deeper/new.bin")), fresh);
    QCOMPARE(readFile(installation->filePath("keep.txt")), installedBefore.value("keep.txt"));
    QCOMPARE(readFile(installation->filePath("user.txt")), installedBefore.value("user.txt"));
    QVERIFY(!QFileInfo::exists(backupRoot()));
}

void UpdaterChainTest::downloadFailures_data()
{
    QTest::addColumn<fakehttp::Reply>("reply");
    QTest::addColumn<bool>("withSize");
    QTest::addColumn<QStringList>("expected"); // prefixes of messages, in order
    QTest::addColumn<QStringList>("absent");   // prefixes that must not appear
    QTest::addColumn<int>("timeoutMs");

    const QByteArray content = "new content\n"; // 12 bytes
    const QString failed = QStringLiteral("파일 다운로드 실패: change.txt (");
    const QString sum = QStringLiteral("체크섬이 다릅니다: change.txt");

    // The size is checked before the checksum: 11 of 12 bytes give the size message and then a
    // failed download, with no checksum message.
    QTest::newRow("one byte short") << fakehttp::Reply::text(content.left(11)) << true
                                    << QStringList{QStringLiteral("파일 크기가 다릅니다: change.txt (예상 12, 수신 11)"), failed}
                                    << QStringList{sum} << 60000;
    // Without a size only the MD5 can find the missing byte; this logs the checksum message and no
    // failed download.
    QTest::newRow("short without size") << fakehttp::Reply::text(content.left(11)) << false
                                        << QStringList{sum} << QStringList{failed} << 60000;
    QTest::newRow("right size, wrong content") << fakehttp::Reply::text("NEW CONTENT\n") << true
                                               << QStringList{sum} << QStringList{failed} << 60000;
    QTest::newRow("404") << fakehttp::Reply::notFound() << true << QStringList{failed}
                         << QStringList{sum} << 60000;
    QTest::newRow("500") << fakehttp::Reply::text(content, 500) << true << QStringList{failed}
                         << QStringList{sum} << 60000;
    fakehttp::Reply cut = fakehttp::Reply::text(content);
    cut.closeAfterBodyBytes = 5;
    QTest::newRow("connection cut") << cut << true << QStringList{failed} << QStringList{sum} << 60000;
    fakehttp::Reply stall;
    stall.neverAnswer = true;
    QTest::newRow("stall") << stall << true << QStringList{failed} << QStringList{sum} << 500;
    // 4000 bytes at 2000 a second take about 2 s, so the transfer is still running when the 800 ms
    // have gone.
    fakehttp::Reply slow = fakehttp::Reply::text(QByteArray(4000, 'x'));
    slow.bytesPerSecond = 2000;
    QTest::newRow("throttled past the timeout") << slow << true << QStringList{failed}
                                                << QStringList{sum} << 800;
}

void UpdaterChainTest::downloadFailures()
{
    QFETCH(fakehttp::Reply, reply);
    QFETCH(bool, withSize);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QFETCH(int, timeoutMs);

    const QByteArray content = "new content\n";
    const QByteArray fresh = "a new file\n";
    serveVersion("{\"update_version\":\"105\"}");
    QJsonObject changed = entry("change.txt", content);
    if (!withSize)
        changed.remove("size");
    // A new file in a new folder is staged first, then the bad download.
    const QJsonArray entries{entry("new.bin", fresh, "sub"), changed};
    server->route("GET", "/yomdar/update/105/fileinfo.json", fakehttp::Reply::json(manifest(entries)));
    serveFile(fresh);
    server->route("GET", ("/yomdar/update/105/" + md5(content)).toUtf8(), reply);
    Updater::transferTimeoutMs = timeoutMs;

    QVERIFY(runUpdater(1));
    QVERIFY(updater->failed);
    // The expected prefixes have to turn up in this order, with other messages allowed between
    // them: after a match at index i the next search starts at i + 1, so one message cannot serve
    // two prefixes.
    int from = 0;
    for (const QString &prefix : qAsConst(expected)) {
        int found = -1;
        for (int i = from; i < messages().size() && found < 0; ++i) {
            if (messages().at(i).startsWith(prefix))
                found = i;
        }
        QVERIFY2(found >= 0, qPrintable(prefix + "\n--\n" + messages().join('\n')));
        from = found + 1;
    }
    for (const QString &prefix : qAsConst(absent)) {
        for (const QString &m : qAsConst(messages()))
            QVERIFY2(!m.startsWith(prefix), qPrintable(m));
    }
    // The fatal box, no restart; nothing installed, nothing staged is left.
    QCOMPARE(boxes(), QStringList{kPrepareFailed});
    QVERIFY(installationUnchanged());
    QVERIFY(!QFileInfo::exists(installation->filePath("sub"))); // made for new.bin, gone again
    QVERIFY(updater->stagedFiles.isEmpty());
}

void UpdaterChainTest::writeFailureDuringDownload()
{
    // A file-size limit makes the write into the staging file fail halfway,
    // inside the loop that feeds it.
    const QByteArray big(256 * 1024, 'b');
    serveVersion("{\"update_version\":\"105\"}");
    server->route("GET", "/yomdar/update/105/fileinfo.json",
                  fakehttp::Reply::json(manifest({entry("big.bin", big)})));
    // At 4 MiB a second the 256 KiB take about 60 ms, so they come in several parts and the
    // failure falls in the middle of the transfer.
    fakehttp::Reply slow = fakehttp::Reply::text(big, 200, "application/octet-stream");
    slow.bytesPerSecond = 4 * 1024 * 1024;
    server->route("GET", ("/yomdar/update/105/" + md5(big)).toUtf8(), slow);

    struct rlimit previous;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
    // Passing the limit sends SIGXFSZ, which ends the process by default; with the signal ignored
    // the write fails with an error instead.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. 64 KiB lets a quarter of the file through.
    limited.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const bool done = runUpdater(1);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and signal hold for the whole process, so both are put back before a check can leave
    // the function.
    std::signal(SIGXFSZ, previousSignal);
    QVERIFY(done);

    QVERIFY(updater->failed);
    QStringList writeFailures;
    int downloadFailures = 0;
    for (const QString &m : qAsConst(messages())) {
        if (m.startsWith(QStringLiteral("업데이트 파일 쓰기 실패: ")))
            writeFailures << m;
        if (m.startsWith(QStringLiteral("파일 다운로드 실패: big.bin (")))
            ++downloadFailures;
    }
    // Exactly one of each: data that arrives after the failed write must not report it again.
    QCOMPARE(writeFailures.size(), 1);
    QCOMPARE(downloadFailures, 1);
    QCOMPARE(boxes(), QStringList{kPrepareFailed});
    QVERIFY(installationUnchanged());
    QVERIFY(!QFileInfo::exists(installation->filePath("big.bin")));
}

void UpdaterChainTest::dialogStaysResponsiveWithALargeFile()
{
    // A memory file system where there is one, so that only the updater's
    // own work on the file is measured, not the disk's syncs.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        // The assignment removes the folder made by init() with its files, so the override has to
        // follow to the new one. installedBefore no longer describes the folder and is not used
        // here.
        installation = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvex-updater-chain-XXXXXX"));
        QVERIFY(installation->isValid());
        Updater::installDirOverride = install();
    }
    // Every fingerprint of the old and the new file takes far longer than
    // the event loop may wait.
    QByteArray old(160 * 1024 * 1024, 'o');
    QByteArray fresh(160 * 1024 * 1024, 'n');
    // The first byte of each 4 KiB block is set from its offset: at i = 12288 `old` gets 3 and
    // `fresh` gets 1. char() keeps the low 8 bits, so the values repeat.
    for (int i = 0; i < old.size(); i += 4096) {
        old[i] = char(i >> 12);
        fresh[i] = char(i >> 13);
    }
    writeFile(installation->filePath("big.bin"), old);
    old.clear();
    serveVersion("{\"update_version\":\"105\"}");
    server->route("GET", "/yomdar/update/105/fileinfo.json",
                  fakehttp::Reply::json(manifest({entry("big.bin", fresh)})));
    serveFile(fresh);

    QElapsedTimer sinceTick;
    QElapsedTimer timer;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // Each tick measures the time since the one before. A blocked event loop delays the tick, so
    // the longest gap, the timer's own 10 ms included, shows the longest standstill.
    connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        longestGap = qMax(longestGap, gap);
    });
    updater = std::make_unique<Updater>(0, QStringList());
    updater->show();
    sinceTick.start();
    ticker.start();
    timer.start();
    while (updater->isVisible() && timer.elapsed() < 60000)
        QTest::qWait(5);
    ticker.stop();
    QVERIFY(!updater->isVisible());
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n')));
    QVERIFY(readFile(installation->filePath("big.bin")) == fresh);
    QVERIFY2(longestGap < 300, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGap)));
}

void UpdaterChainTest::unsafeEntries_data()
{
    QTest::addColumn<QJsonObject>("bad");
    QTest::addColumn<QString>("message");
    const QString sum = md5("x");
    // An empty object is the mark for an entry that is no object at all; the test puts the number
    // 5 in its place.
    QTest::newRow("not an object") << QJsonObject() << QStringLiteral("업데이트 항목이 객체가 아닙니다.");
    QTest::newRow("traversal") << QJsonObject{{"filename", "a"}, {"filepath", "../../etc"}, {"checksum", sum}}
                               << QStringLiteral("안전하지 않은 업데이트 경로입니다: ../../etc");
    QTest::newRow("absolute path")
        << QJsonObject{{"filename", "passwd"}, {"filepath", "/etc"}, {"checksum", sum}} << QString();
    QTest::newRow("drive letter") << QJsonObject{{"filename", "a"}, {"filepath", "C:\\Windows"}, {"checksum", sum}}
                                  << QStringLiteral("안전하지 않은 업데이트 경로입니다: C:/Windows");
    QTest::newRow("reserved name") << QJsonObject{{"filename", "nul.dll"}, {"checksum", sum}}
                                   << QStringLiteral("안전하지 않은 업데이트 파일명입니다: nul.dll");
    QTest::newRow("backup root")
        << QJsonObject{{"filename", "transaction.json"}, {"filepath", ".tarvex-updater-backup"}, {"checksum", sum}}
        << QStringLiteral("업데이트 내부 작업 경로는 대상으로 사용할 수 없습니다: .tarvex-updater-backup/transaction.json");
    // `<install>` stands for the folder, which init() makes only after this table has been built.
    QTest::newRow("link leading outside")
        << QJsonObject{{"filename", "evil.so"}, {"filepath", "plugins"}, {"checksum", sum}}
        << QStringLiteral("설치 디렉터리 밖의 경로는 업데이트할 수 없습니다: <install>/plugins/evil.so");
    QTest::newRow("bad checksum") << QJsonObject{{"filename", "a"}, {"checksum", "nope"}}
                                  << QStringLiteral("유효하지 않은 MD5 값입니다: a");
}

void UpdaterChainTest::unsafeEntries()
{
    QFETCH(QJsonObject, bad);
    QFETCH(QString, message);
    QTemporaryDir outside;
    // As text, plugins/evil.so stays inside the installation; only resolving this link shows that
    // it leads out.
    QVERIFY(QFile::link(outside.path(), installation->filePath("plugins")));
    message.replace("<install>", install());

    const QByteArray fresh = "a new file\n";
    serveVersion("{\"update_version\":\"105\"}");
    // The good entry comes first and has a route, so new.bin missing at the end shows that one bad
    // entry stops the whole install.
    QJsonArray entries{entry("new.bin", fresh)};
    if (bad.isEmpty())
        entries.append(QJsonValue(5));
    else
        entries.append(bad);
    server->route("GET", "/yomdar/update/105/fileinfo.json", fakehttp::Reply::json(manifest(entries)));
    serveFile(fresh);

    QVERIFY(runUpdater(1));
    QVERIFY(updater->failed);
    if (!message.isEmpty())
        QVERIFY2(messages().contains(message), qPrintable(messages().join('\n')));
    // An absolute folder loses its leading slashes and stays inside: the
    // entry is fetched for <install>/etc/passwd and fails there; the folder
    // made for it goes again.
    if (message.isEmpty()) {
        QVERIFY(logged(QStringLiteral("파일 다운로드 실패: passwd (")));
        QVERIFY(!QFileInfo::exists(installation->filePath("etc")));
    }
    QCOMPARE(boxes(), QStringList{kPrepareFailed});
    QVERIFY(installationUnchanged());
    QVERIFY(!QFileInfo::exists(installation->filePath("new.bin")));
    QCOMPARE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The updater is a widget, so this main has to create a QApplication.
QTEST_MAIN(UpdaterChainTest)
#include "tst_updaterchain.moc"
