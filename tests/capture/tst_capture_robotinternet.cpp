// The capture library's form POST client against the fake server.

#include "RobotInternet.h"

#include "FakeHttpServer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstdlib>

using namespace capture;

// Posts forms with CRobotInternet::HttpPost() and checks three things it gives back: the reply
// text, a result code and the text for that code. The building blocks, namely Base64, error texts,
// the header block and URL clean-up, are checked without a network first. The remaining tests go
// through the fake server, whose routes init() clears before each row, so every test sets the
// replies it needs. Each test uses fresh client objects, so credentials and time limits set in one
// do not reach another.
class CaptureRobotInternetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void base64_data();
    void base64();
    void errorTexts();
    void headerBlock();
    void normaliseUrl_data();
    void normaliseUrl();

    void postSendsFormAndReturnsBody();
    void statusMapping_data();
    void statusMapping();
    void redirectIsFollowed();
    void onlyPlainHttp();
    void deadServerIsBounded();
    void proxyFromEnvironment();

private:
    fakehttp::Server m_server;
};

void CaptureRobotInternetTest::initTestCase()
{
    QVERIFY(m_server.start());
}

void CaptureRobotInternetTest::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void CaptureRobotInternetTest::base64_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");
    // The lengths 0 to 5 cover each remainder by three: one byte over gives "==", two give "=",
    // none gives no padding.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("two") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("three") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("four") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("five") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    // The last byte is above 7F and must be taken as unsigned, or its sign would spill into the
    // neighbouring bits.
    QTest::newRow("credentials") << QByteArray("user:pa\xff") << QByteArray("dXNlcjpwYf8=");
}

void CaptureRobotInternetTest::base64()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(QByteArray::fromStdString(Base64Encode(text.toStdString())), encoded);
}

void CaptureRobotInternetTest::errorTexts()
{
    // The position in the list is the result code, so the order must match the codes.
    const std::vector<std::string> texts{"Successful", "Invalid URL", "Invalid parameter", "Connection failed",
                                         "Timed out", "Not found", "Not authorized", "Disk/file error"};
    for (int code = 0; code < int(texts.size()); ++code)
        QCOMPARE(CRobotInternet::ErrorText(code), texts[std::size_t(code)]);
    // A code outside the table still gives a text, with its number in it.
    QCOMPARE(CRobotInternet::ErrorText(104), std::string("CRobotInternet error 104"));
}

void CaptureRobotInternetTest::headerBlock()
{
    CRobotInternet internet;
    // The block ends with an empty line even when there are no credentials.
    QCOMPARE(internet.BuildHeaders(), std::string("Accept: */*\r\n\r\n"));
    internet.proxyAuthScheme = "basic";
    internet.proxyUser = "p";
    internet.proxyPassword = "q";
    internet.user = "u";
    internet.password = "w";
    // User and password are joined by a colon and then encoded: "p:q" gives cDpx and "u:w" gives
    // dTp3. The proxy line comes first.
    QCOMPARE(internet.BuildHeaders(), std::string("Accept: */*\r\nProxy-authorization: Basic cDpx\r\n"
                                                  "Authorization: Basic dTp3\r\n\r\n"));
    internet.proxyAuthScheme = "Basic"; // exactly lower case only
    // The proxy line drops out, while the site's own credentials are still sent.
    QCOMPARE(internet.BuildHeaders(), std::string("Accept: */*\r\nAuthorization: Basic dTp3\r\n\r\n"));
}

void CaptureRobotInternetTest::normaliseUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("blanks trimmed") << "  http://a/b \t" << "http://a/b";
    QTest::newRow("no colon") << "host/path" << "http://host/path";
    // The slashes are already there, so the result must not have four of them.
    QTest::newRow("leading slashes") << "//host/path" << "http://host/path";
    QTest::newRow("kept") << "http://h:81/p?q=1" << "http://h:81/p?q=1";
}

void CaptureRobotInternetTest::normaliseUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, normalised);
    QCOMPARE(QString::fromStdString(CRobotInternet::NormaliseUrl(url.toStdString())), normalised);
}

void CaptureRobotInternetTest::postSendsFormAndReturnsBody()
{
    // The length is given because the text has a zero byte inside: 2 + 1 + 4 = 7. Without it
    // QByteArray would stop at that byte and the cut below would prove nothing.
    m_server.route("POST", "/rqdv/video_info.php", fakehttp::Reply::text(QByteArray("OK\0tail", 7)));
    CRobotInternet internet;
    std::string reply = "before", errorText;
    int code = -1;
    // Already encoded by the caller. The client must pass it on byte for byte, since a second
    // encoding would turn %25 into %2525.
    const std::string body = "json=%7B%7D+&x=50%25";
    // The blanks around the URL must be trimmed before the request.
    QVERIFY(internet.HttpPost(" " + m_server.url("/rqdv/video_info.php?a=1").toStdString() + " ", body, reply, code,
                              errorText));
    QCOMPARE(code, 0);
    QCOMPARE(errorText, std::string("Successful"));
    // The reply ends at the first zero byte, and the earlier content of the string is replaced.
    QCOMPARE(reply, std::string("OK"));
    const fakehttp::Request request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/rqdv/video_info.php?a=1"));
    QCOMPARE(request.body, QByteArray::fromStdString(body));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.header("Accept"), QByteArray("*/*"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla"));
    QCOMPARE(request.header("Referer"), QByteArray("127.0.0.1"));
    QVERIFY(!request.hasHeader("Expect"));
    QVERIFY(!request.hasHeader("Authorization"));
    QCOMPARE(request.formValue("x"), QString("50%"));
}

void CaptureRobotInternetTest::statusMapping_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reply");
    // Each status below 400 counts as success. 204 and 304 carry no body, so the caller's string
    // becomes empty.
    QTest::newRow("204") << 204 << 0 << "";
    QTest::newRow("304 counts as success") << 304 << 0 << "";
    QTest::newRow("399") << 399 << 0 << "body";
    // From 400 up, 403 and 407 give 6, 404 gives 5 and the other rows 3. The caller's string keeps
    // its old content, so it must not be read as a reply after a failure.
    QTest::newRow("403") << 403 << 6 << "unchanged";
    QTest::newRow("407") << 407 << 6 << "unchanged";
    QTest::newRow("404") << 404 << 5 << "unchanged";
    QTest::newRow("400") << 400 << 3 << "unchanged";
    QTest::newRow("500") << 500 << 3 << "unchanged";
}

void CaptureRobotInternetTest::statusMapping()
{
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(QString, reply);
    m_server.route("POST", "/s", fakehttp::Reply::text("body", status));
    CRobotInternet internet;
    std::string text = "unchanged", errorText;
    int result = -1;
    // The return value is true exactly when the result code is 0.
    QCOMPARE(internet.HttpPost(m_server.url("/s").toStdString(), "a=1", text, result, errorText), code == 0);
    QCOMPARE(result, code);
    QCOMPARE(errorText, CRobotInternet::ErrorText(code));
    QCOMPARE(QString::fromStdString(text), reply);
}

void CaptureRobotInternetTest::redirectIsFollowed()
{
    m_server.route("POST", "/old", fakehttp::Reply::redirect(m_server.url("/new").toUtf8(), 302));
    // Any method is accepted, because a client may change POST to GET when it follows a 302.
    m_server.route("*", "/new", fakehttp::Reply::text("moved ok"));
    CRobotInternet internet;
    std::string reply, errorText;
    int code = -1;
    QVERIFY(internet.HttpPost(m_server.url("/old").toStdString(), "a=1", reply, code, errorText));
    QCOMPARE(reply, std::string("moved ok"));
    QCOMPARE(m_server.requestsTo("/new").size(), 1);

    // A redirect to another scheme is not followed.
    m_server.route("POST", "/tls", fakehttp::Reply::redirect("https://127.0.0.1:1/x", 302));
    reply = "unchanged";
    QVERIFY(!internet.HttpPost(m_server.url("/tls").toStdString(), "a=1", reply, code, errorText));
    // The 302 itself is below 400, yet the refused redirect ends as a connection failure.
    QCOMPARE(code, 3);
}

void CaptureRobotInternetTest::onlyPlainHttp()
{
    CRobotInternet internet;
    std::string reply = "unchanged", errorText;
    int code = -1;
    // A wrong scheme twice, a missing host, and a port that is not a number. All are refused as an
    // invalid URL before a request goes out.
    for (const std::string url : {"https://127.0.0.1:" + std::to_string(m_server.port()) + "/x",
                                  std::string("ftp://127.0.0.1/x"), std::string("http://"), std::string("http://h:port/x")}) {
        QVERIFY(!internet.HttpPost(url, "a=1", reply, code, errorText));
        QCOMPARE(code, 1);
        QCOMPARE(errorText, std::string("Invalid URL"));
    }
    // Checked after the loop: none of the four calls touched the string.
    QCOMPARE(reply, std::string("unchanged"));
    QCOMPARE(m_server.requestCount(), 0);
}

void CaptureRobotInternetTest::deadServerIsBounded()
{
    fakehttp::Reply never;
    never.neverAnswer = true;
    m_server.route("POST", "/dead", never);
    CRobotInternet internet;
    // Both limits lie far below the three seconds allowed at the end, which leaves room for a slow
    // machine.
    internet.SetTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(700));
    std::string reply, errorText;
    int code = -1;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!internet.HttpPost(m_server.url("/dead").toStdString(), "a=1", reply, code, errorText));
    // A time-out comes back as 3, like other connection failures, so callers cannot tell them
    // apart by the code.
    QCOMPARE(code, 3);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void CaptureRobotInternetTest::proxyFromEnvironment()
{
    // The system's proxy settings here are the environment's: a request for
    // another host goes to the proxy as an absolute URI.
    fakehttp::Server proxy;
    QVERIFY(proxy.start());
    // A fallback instead of a route, because the request target is a whole URI and not a path.
    proxy.setFallback([](const fakehttp::Request &) { return fakehttp::Reply::text("via proxy"); });
    qputenv("http_proxy", proxy.origin().toUtf8());
    // An exclusion list in the environment could otherwise send the request past the proxy. Both
    // spellings are in use.
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    CRobotInternet internet;
    std::string reply, errorText;
    int code = -1;
    // The result is kept in a variable so that http_proxy is cleared before QVERIFY can leave the
    // function; otherwise later requests would go to a proxy that is gone.
    const bool ok = internet.HttpPost("http://service.morlith.example/rqdv/capture.php", "a=1", reply, code,
                                      errorText);
    qunsetenv("http_proxy");
    QVERIFY(ok);
    QCOMPARE(reply, std::string("via proxy"));
    // The host name is not looked up here: the proxy receives it in the target and answers by
    // itself.
    QCOMPARE(proxy.lastRequest().target, QByteArray("http://service.morlith.example/rqdv/capture.php"));
}

QTEST_GUILESS_MAIN(CaptureRobotInternetTest)
#include "tst_capture_robotinternet.moc"
