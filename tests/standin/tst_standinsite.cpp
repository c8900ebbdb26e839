// The stand-in site: its route registry, the config.ini it writes and the
// program's start and stop.
#include "FakeHttpServer.h"
#include "HostsConfigWriter.h"
#include "ImplementationConfig.h"
#include "StandinRoutes.h"
#include "routes/StandinSiteStore.h"
#include "TestFiles.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The macro enters this set into the registry under its name; no test calls it directly. The reply
// text is built when the set is installed, so the context must be complete by then. It echoes
// user, password and origin to show which context arrived.
STANDIN_ROUTES(testEchoAccount)
{
    const QByteArray account = (context.userId + '/' + context.password + '@' + context.origin).toUtf8();
    server.route("GET", "/echo-account", fakehttp::Reply::text(account));
}

namespace {

// Turns an asynchronous GET into a blocking call. The local event loop also serves a
// fakehttp::Server living in this thread, so a test can be client and server at once. Errors are
// not reported: the body may be empty, and status is 0 when no HTTP reply came.
QByteArray get(const QUrl &url, int *status = nullptr)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A stalled transfer is aborted after 5000 ms. The abort also emits finished, so the loop
    // below ends.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

using testfiles::readFile;
using testfiles::writeFile;

} // namespace

class TestStandinSite : public QObject {
    Q_OBJECT
private slots:
    void registeredSetsAreInstalled();
    void writesHostsConfig_data();
    void writesHostsConfig();
    void everyKnownHostIsWritten();
    void programServesUntilTerminated();
    void numbersGoOnAfterAnEarlierStart();
};

void TestStandinSite::registeredSetsAreInstalled()
{
    QVERIFY(standinRouteSetNames().contains("testEchoAccount"));
    QVERIFY(standinRouteSetNames().contains("standinStatus"));

    fakehttp::Server server;
    QVERIFY(server.start());
    StandinContext context;
    // The port is known once the server has started, so the origin is filled in between start()
    // and the installation of the routes.
    context.origin = server.origin();
    registerStandinRoutes(server, context);

    QCOMPARE(get(QUrl(server.url("/echo-account"))), ("demo/demo1234@" + server.origin()).toUtf8());
    const QByteArray status = get(QUrl(server.url("/__standin/status")));
    QVERIFY(status.startsWith("ok\n"));
    // The line breaks on both sides make this match a whole line of the list, not a part of a
    // longer name.
    QVERIFY(status.contains("\ntestEchoAccount\n"));
}

void TestStandinSite::writesHostsConfig_data()
{
    QTest::addColumn<QByteArray>("before");    // empty: no file yet
    QTest::addColumn<QByteArray>("expected");

    const QByteArray origin = "http://127.0.0.1:9";
    QTest::newRow("no file") << QByteArray()
        << QByteArray("[hosts]\na=" + origin + "\nb=" + origin + "\n");
    // A commented key is set where it stands. The prose comment has a "=" too but names no wanted
    // key, so it stays, as does ;key in the next group.
    QTest::newRow("commented defaults, other groups kept")
        << QByteArray("; note\n[hosts]\n;a=x.example\n; prose = words\n;b=y.example\n[security]\n;key=1\n")
        << QByteArray("; note\n[hosts]\na=" + origin + "\n; prose = words\nb=" + origin
                      + "\n[security]\n;key=1\n");
    // Both lines for a are rewritten, without the spaces around "=". The b under [other] is not a
    // host entry, so b is added at the end of [hosts].
    QTest::newRow("set values and duplicates all replaced, missing key added inside [hosts]")
        << QByteArray("[hosts]\na=old\na = older\n[other]\nb=not-a-host\n")
        << QByteArray("[hosts]\na=" + origin + "\na=" + origin + "\nb=" + origin
                      + "\n[other]\nb=not-a-host\n");
    // The input ends without a line break; one has to be added before the new group, or "[hosts]"
    // would run into the last value.
    QTest::newRow("no [hosts] group") << QByteArray("[security]\nkey=1")
        << QByteArray("[security]\nkey=1\n[hosts]\na=" + origin + "\nb=" + origin + "\n");
}

void TestStandinSite::writesHostsConfig()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    // In the "no file" row the folder sub does not exist either, so the writer has to create it.
    const QString path = dir.filePath("sub/config.ini");
    if (!before.isEmpty()) {
        QDir().mkpath(dir.filePath("sub"));
        writeFile(path, before);
    }
    QString error;
    QVERIFY2(writeHostsConfig(path, "http://127.0.0.1:9", {"a", "b"}, &error), qPrintable(error));
    QCOMPARE(readFile(path), expected);
}

void TestStandinSite::everyKnownHostIsWritten()
{
    QTemporaryDir dir;
    // Starting from the shipped file, every host the programs read points at the stand-in.
    const QString path = dir.filePath("config.ini");
    QFile::copy(QStringLiteral(SOURCE_DIR "/common/config.ini"), path);
    QString error;
    QVERIFY(writeHostsConfig(path, "http://127.0.0.1:8123", knownHostKeys(), &error));

    QVERIFY(knownHostKeys().contains(ImplementationConfig::Tarvex));
    QVERIFY(knownHostKeys().contains(ImplementationConfig::Update));
    ImplementationConfig &config = ImplementationConfig::instance();
    // Reads the file back through the class the programs use, which checks the result in effect
    // and not the text.
    config.load(path);
    for (const QString &key : knownHostKeys())
        QCOMPARE(config.origin(key), QStringLiteral("http://127.0.0.1:8123"));
    QCOMPARE(config.url(ImplementationConfig::MorlithList, "/a").toString(),
             QStringLiteral("http://127.0.0.1:8123/a"));
    // Other settings keep their defaults.
    QCOMPARE(config.value("security/cipher_key"), ImplementationConfig::defaults().value("security/cipher_key"));
    config.resetToDefaults();

    // An unwritable target is reported, not ignored.
    QVERIFY(!writeHostsConfig(dir.filePath("config.ini/inside"), "x", {"a"}, &error));
    QVERIFY(!error.isEmpty());
}

void TestStandinSite::programServesUntilTerminated()
{
    QTemporaryDir dir;
    const QString configPath = dir.filePath("config.ini");
    QProcess site;
    site.setProgram(QStringLiteral(TOOLS_DIR "/standin-site"));
    // Port 0 lets the system pick a free port; the real one is taken from the program's output.
    site.setArguments({"--port", "0", "--write-config", configPath, "--data-dir", dir.filePath("data")});
    site.start();
    QVERIFY(site.waitForStarted(5000));

    QString origin;
    QByteArray log;
    const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QElapsedTimer timer;
    timer.start();
    // Ends when the address is found, after 10 seconds, or when the program has exited. Output may
    // arrive in pieces, so the whole log so far is matched each time.
    while (origin.isEmpty() && timer.elapsed() < 10000 && site.state() == QProcess::Running) {
        site.waitForReadyRead(200);
        log += site.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(log));
        if (m.hasMatch())
            origin = m.captured(1);
    }
    QVERIFY2(!origin.isEmpty(), log.constData());
    QVERIFY(QDir(dir.filePath("data")).exists());

    // The written config leads the programs to the running site.
    ImplementationConfig &config = ImplementationConfig::instance();
    config.load(configPath);
    int status = 0;
    QVERIFY(get(config.url(ImplementationConfig::Tarvex, "/__standin/status"), &status).startsWith("ok\n"));
    QCOMPARE(status, 200);
    get(config.url(ImplementationConfig::Zandora, "/missing?password=secret"), &status);
    // The query is there for the log check further down: the logged line must read "GET /missing"
    // without it.
    QCOMPARE(status, 404);
    config.resetToDefaults();

    site.terminate(); // SIGTERM
    QVERIFY(site.waitForFinished(5000));
    // A process killed by an unhandled SIGTERM counts as a crash exit. A normal exit with code 0
    // shows that the program caught the signal and shut down in order.
    QCOMPARE(site.exitStatus(), QProcess::NormalExit);
    QCOMPARE(site.exitCode(), 0);
    // Fetches what was written during shutdown, such as "stopped".
    log += site.readAllStandardOutput();
    QVERIFY(log.contains("GET /__standin/status -> 200"));
    QVERIFY(log.contains("GET /missing -> 404"));
    QVERIFY2(!log.contains("secret"), "queries are not logged");
    QVERIFY(log.contains("stopped"));
}

void TestStandinSite::numbersGoOnAfterAnEarlierStart()
{
    // Each store stands for one start of the stand-in on the same data folder.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    {
        StandinSiteStore first(data.path(), QStringLiteral("tarvex"));
        QCOMPARE(first.recordRegistration({{"title", "a"}}), 1000);
        QCOMPARE(first.recordRegistration({{"title", "b"}}), 1001);
        QCOMPARE(first.storeImage(QStringLiteral("x.jpg"), "x"), QStringLiteral("1_x.jpg"));
    }
    // Opened after the first store is gone, so its counters can come from the files alone: 1001
    // leads to 1002, and image 1 to image 2.
    StandinSiteStore second(data.path(), QStringLiteral("tarvex"));
    QCOMPARE(second.recordRegistration({{"title", "c"}}), 1002);
    QCOMPARE(second.storeImage(QStringLiteral("x.jpg"), "y"), QStringLiteral("2_x.jpg"));
    // The same file name was stored twice; the number in front keeps the first image from being
    // overwritten.
    QCOMPARE(readFile(data.filePath(QStringLiteral("tarvex/images/1_x.jpg"))), QByteArray("x"));
    const QList<QByteArray> lines = readFile(data.filePath(QStringLiteral("tarvex/registrations.jsonl"))).split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the empty rest
    QCOMPARE(lines.at(2), QByteArray(R"({"item":1002,"title":"c"})"));

    // Another site's folder starts at 1000, and an unreadable line is passed over.
    QVERIFY(writeFile(data.filePath(QStringLiteral("quenby/registrations.jsonl")), "not json\n{\"item\":1004}\n"));
    QCOMPARE(StandinSiteStore(data.path(), QStringLiteral("morlith")).recordRegistration({}), 1000);
    // The first line is no JSON and is skipped; the second holds 1004, so the next number is 1005.
    QCOMPARE(StandinSiteStore(data.path(), QStringLiteral("quenby")).recordRegistration({}), 1005);
}

// Runs on a QCoreApplication: these tests need an event loop but no windows.
QTEST_GUILESS_MAIN(TestStandinSite)
#include "tst_standinsite.moc"
