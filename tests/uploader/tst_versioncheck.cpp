// The start-up version check: the decision table and the bounded fetch.

#include "FakeHttpServer.h"
#include "ImplementationConfig.h"
#include "VersionCheck.h"
#include "VersionFetch.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QtTest>

using versioncheck::Action;

// Two halves are tested apart and then joined. decide() turns a document, the beta flag, the
// stored build and the restart flag into an action, with no network involved.
// fetchVersionDocument() gets the document from a local fake server and gives an empty body on
// failure, which decide() answers with a normal start. The host setting and the fetch bound are
// shared by the whole process, so a test that changes one puts it back.
class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void fetchReadsDocumentFromUpdateHost();
    void fetchFailures_data();
    void fetchFailures();
    void fetchSendsTheSharedRequestHeaders();
    void fetchBoundIsSettable();
};

void TestVersionCheck::decision_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("beta");
    // The build already installed; the one in the document must be greater than this to start the
    // updater.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("installerVersion");
    QTest::addColumn<int>("build");

    // Plain int copies of the enum values, since the column holds int and needs no metatype for
    // Action that way.
    const int go = int(Action::Continue), install = int(Action::OfferInstaller),
              update = int(Action::StartUpdater);
    // missing or malformed documents start normally
    QTest::newRow("empty reply") << QByteArray() << "N" << 0 << false << go << "" << 0;
    QTest::newRow("error page") << QByteArray("<html>502</html>") << "N" << 0 << false << go << "" << 0;
    QTest::newRow("array") << QByteArray("[\"1.0.0.1\"]") << "N" << 0 << false << go << "" << 0;
    // The text names build 105, newer than the stored 104, but the closing brace is missing. The
    // document is rejected as a whole, so the build stays 0.
    QTest::newRow("truncated") << QByteArray("{\"update_version\":\"105\"") << "N" << 104 << false << go << "" << 0;
    QTest::newRow("no build anywhere") << QByteArray("{}") << "N" << 0 << false << go << "" << 0;
    // installer versions: only a really newer one is offered
    QTest::newRow("install equal") << QByteArray("{\"install_version\":\"1.0.0.0\"}") << "N" << 0 << false << go << "1.0.0.0" << 0;
    QTest::newRow("install 1") << QByteArray("{\"install_version\":\"1\"}") << "N" << 0 << false << go << "1" << 0;
    QTest::newRow("install 1.0.0.0.0") << QByteArray("{\"install_version\":\"1.0.0.0.0\"}") << "N" << 0 << false << go << "1.0.0.0.0" << 0;
    QTest::newRow("install older") << QByteArray("{\"install_version\":\"0.9\"}") << "N" << 0 << false << go << "0.9" << 0;
    // The text is still reported as it came, yet without a usable number it is never offered.
    QTest::newRow("install not a number") << QByteArray("{\"install_version\":\"v2\"}") << "N" << 0 << false << go << "v2" << 0;
    // The value has to be a JSON string; the number 2 reads as no version at all.
    QTest::newRow("install as number") << QByteArray("{\"install_version\":2}") << "N" << 0 << false << go << "" << 0;
    // A newer installer comes before a newer build: 900 is above the stored 0, and still the
    // installer is chosen.
    QTest::newRow("install newer") << QByteArray("{\"install_version\":\"1.0.0.1\",\"update_version\":\"900\"}") << "N" << 0 << false << install << "1.0.0.1" << 0;
    QTest::newRow("install 1.1") << QByteArray("{\"install_version\":\"1.1\"}") << "N" << 0 << false << install << "1.1" << 0;
    // builds
    QTest::newRow("build newer") << QByteArray("{\"update_version\":\"105\"}") << "N" << 104 << false << update << "" << 105;
    QTest::newRow("build equal") << QByteArray("{\"update_version\":\"105\"}") << "N" << 105 << false << go << "" << 105;
    QTest::newRow("build older") << QByteArray("{\"update_version\":\"100\"}") << "N" << 105 << false << go << "" << 100;
    // Builds follow the same rule: the bare number 105 counts as no build and gives 0.
    QTest::newRow("build as number") << QByteArray("{\"update_version\":105}") << "N" << 0 << false << go << "" << 0;
    QTest::newRow("build not decimal") << QByteArray("{\"update_version\":\"0x69\"}") << "N" << 0 << false << go << "" << 0;
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. It becomes 0 rather than
    // a wrapped or cut value.
    QTest::newRow("build too large") << QByteArray("{\"update_version\":\"4294967296\"}") << "N" << 0 << false << go << "" << 0;
    // the beta channel
    const QByteArray both("{\"update_version\":\"105\",\"update_beta_version\":\"110\"}");
    QTest::newRow("beta Y") << both << "Y" << 105 << false << update << "" << 110;
    QTest::newRow("beta y") << both << "y" << 105 << false << update << "" << 110;
    QTest::newRow("beta N") << both << "N" << 105 << false << go << "" << 105;
    // Just the single letter, in either case, switches the channel. With "yes" the normal build
    // 105 is used, and that equals the stored one.
    QTest::newRow("beta yes") << both << "yes" << 105 << false << go << "" << 105;
    // The beta channel doesn't fall back to the normal build: 105 would be newer than 104, but the
    // result is build 0 and a normal start.
    QTest::newRow("beta without beta build") << QByteArray("{\"update_version\":\"105\"}") << "Y" << 104 << false << go << "" << 0;
    // a run that the updater restarted does not start it again
    QTest::newRow("restarted by updater") << QByteArray("{\"update_version\":\"105\"}") << "N" << 104 << true << go << "" << 105;
    // The restart flag holds back the updater alone; a newer installer is offered all the same.
    QTest::newRow("restarted, installer") << QByteArray("{\"install_version\":\"2.0\"}") << "N" << 0 << true << install << "2.0" << 0;
}

void TestVersionCheck::decision()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, beta);
    QFETCH(int, stored);
    QFETCH(bool, restarted);
    QFETCH(int, action);
    QFETCH(QString, installerVersion);
    QFETCH(int, build);

    const versioncheck::Decision d = versioncheck::decide(document, beta, stored, restarted);
    QCOMPARE(int(d.action), action);
    QCOMPARE(d.installerVersion, installerVersion);
    // Once an installer is offered the build plays no part, so its value isn't checked there.
    if (d.action != Action::OfferInstaller)
        QCOMPARE(d.build, build);
    // True when a newer build was passed over because of the restart, as with 105 against 104 in
    // "restarted by updater". In "restarted, installer" it stays false, since no build was
    // skipped.
    QCOMPARE(d.updateSkipped, restarted && build > stored && action == int(Action::Continue));
}

void TestVersionCheck::fetchReadsDocumentFromUpdateHost()
{
    fakehttp::Server server;
    QVERIFY(server.start());
    server.route("GET", "/yomdar/version.json",
                 fakehttp::Reply::json("{\"install_version\":\"1.0.0.0\",\"update_version\":\"7\"}"));
    // The document's and the installer's addresses are both built from this one host, as the two
    // comparisons below show.
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/update"), server.origin());

    QCOMPARE(versioncheck::versionDocumentUrl().toString(), server.url("/yomdar/version.json"));
    QCOMPARE(versioncheck::installerUrl().toString(), server.url("/yomdar/tarvex_ym_setup.exe"));
    QNetworkAccessManager manager;
    const QByteArray body = versioncheck::fetchVersionDocument(manager, versioncheck::versionDocumentUrl());
    // The body passes unchanged from fetch to decision: build 7 against the stored 6 starts the
    // updater.
    QCOMPARE(versioncheck::decide(body, "N", 6).action, Action::StartUpdater);
    // The configuration is one object for the whole process, so the fake server's address must not
    // stay in it.
    ImplementationConfig::instance().resetToDefaults();
}

void TestVersionCheck::fetchFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("not found") << 0;
    QTest::newRow("server error with a JSON body") << 1;
    QTest::newRow("stalled") << 2;
    QTest::newRow("nobody listening") << 3;
}

void TestVersionCheck::fetchFailures()
{
    QFETCH(int, kind);
    fakehttp::Server server;
    QVERIFY(server.start());
    // The default reply serves kind 0. Kind 2 keeps it too but never sends it, and kind 3 never
    // gets to use it.
    fakehttp::Reply reply = fakehttp::Reply::notFound();
    if (kind == 1)
        reply = fakehttp::Reply::json("{\"update_version\":\"999\"}", 500);
    if (kind == 2)
        reply.neverAnswer = true;
    server.route("GET", "/yomdar/version.json", reply);
    // Built while the server still runs, so that kind 3 asks at a port where someone did listen
    // until a moment ago.
    QString url = server.url("/yomdar/version.json");
    if (kind == 3) {
        server.stop();
    }

    QNetworkAccessManager manager;
    QElapsedTimer clock;
    clock.start();
    // The expected warning differs, so the test also proves that a stall is recognised as a
    // timeout and not as some other network error.
    if (kind == 2)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no answer within 300 ms"));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("version document:"));
    const QByteArray body = versioncheck::fetchVersionDocument(manager, QUrl(url), 300);
    // For kind 1 this is the point of the test: the body sent with status 500 is valid JSON naming
    // build 999, which would start the updater if it were used.
    QVERIFY(body.isEmpty());
    // Ten times the bound of 300 ms, enough for a slow machine but still proof that the call
    // doesn't hang.
    QVERIFY(clock.elapsed() < 3000);
    QCOMPARE(versioncheck::decide(body, "N", 0).action, Action::Continue);
}

// The fetch is the shared GET helper's request: its user agent, content type
// and cache bypass, and it follows a safe redirect.
void TestVersionCheck::fetchSendsTheSharedRequestHeaders()
{
    fakehttp::Server server;
    QVERIFY(server.start());
    server.route("GET", "/old/version.json", fakehttp::Reply::redirect("/yomdar/version.json"));
    server.route("GET", "/yomdar/version.json", fakehttp::Reply::json("{\"update_version\":\"7\"}"));
    QNetworkAccessManager manager;
    QCOMPARE(versioncheck::fetchVersionDocument(manager, QUrl(server.url("/old/version.json")), 3000),
             QByteArray("{\"update_version\":\"7\"}"));
    // The last request went to the redirect's target, so the body came from there and not from the
    // first address.
    QCOMPARE(server.lastRequest().path, QByteArray("/yomdar/version.json"));
    // value(0) gives an empty request if the list is empty, so the comparisons below fail in an
    // orderly way instead of the test crashing.
    const fakehttp::Request request = server.requestsTo("/old/version.json").value(0);
    QCOMPARE(request.header("User-Agent"),
             QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; WOW64; Trident/4.0; SLCC1)"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
    QCOMPARE(manager.redirectPolicy(), QNetworkRequest::ManualRedirectPolicy); // the caller's, restored
}

// The default bound of 8 s can be shortened for tests of a whole start.
void TestVersionCheck::fetchBoundIsSettable()
{
    // Checked before anything is changed, as it is the starting value that matters here.
    QCOMPARE(versioncheck::fetchTimeoutMs(), versioncheck::DefaultFetchTimeoutMs);
    fakehttp::Server server;
    QVERIFY(server.start());
    fakehttp::Reply stalled = fakehttp::Reply::json("{}");
    stalled.neverAnswer = true;
    server.route("GET", "/yomdar/version.json", stalled);
    versioncheck::setFetchTimeoutMs(250);
    QNetworkAccessManager manager;
    QElapsedTimer clock;
    clock.start();
    // The warning names 250 ms, which shows that the new bound was the one in force.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no answer within 250 ms"));
    // The call passes no bound of its own and so falls back to the one just set; the tests above
    // pass theirs as a third argument.
    QVERIFY(versioncheck::fetchVersionDocument(manager, QUrl(server.url("/yomdar/version.json"))).isEmpty());
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    // The bound holds for the whole process and would otherwise shorten later fetches as well.
    versioncheck::setFetchTimeoutMs(versioncheck::DefaultFetchTimeoutMs);
}

// Creates a QCoreApplication, which is enough for the event loop that the network needs; no
// display is required.
QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
