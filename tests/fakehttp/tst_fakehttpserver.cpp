// The fake HTTP server that the other suites and the stand-in site rely on.
#include "FakeHttpServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QHttpMultiPart>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

using namespace fakehttp;

namespace {

// A failed connection and a reply that never came look the same here: data is empty and
// closedByServer is false. closedByServer turns true only when the socket was seen to leave the
// connected state inside the read window.
struct RawResult {
    QByteArray data;
    bool closedByServer = false;
};

// Sends bytes on a plain socket and reads until the server closes or
// `readMs` passes.
RawResult rawExchange(quint16 port, const QByteArray &bytes, int readMs = 2000)
{
    RawResult result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return result;
    socket.write(bytes);
    socket.flush();
    QElapsedTimer timer;
    timer.start();
    // The wait is cut into slices of at most 50 ms so that both the deadline and a closed
    // connection are noticed soon, even when no more bytes arrive.
    while (timer.elapsed() < readMs) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            result.closedByServer = true;
            break;
        }
        if (socket.waitForReadyRead(50))
            result.data += socket.readAll();
    }
    // Bytes that arrived together with the close are still buffered after the loop breaks. Without
    // this last read the end of a reply could be lost.
    result.data += socket.readAll();
    return result;
}

// The defaults stand for a request that got no reply: status stays 0 when no status line was
// received, since the missing attribute converts to 0.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    qint64 elapsedMs = 0;
};

// Runs one request in a nested event loop on this thread, as the site
// helpers do.
Fetched fetch(QNetworkAccessManager &manager, const QNetworkRequest &request,
              const QByteArray &method = "GET", const QByteArray &body = QByteArray(),
              int transferTimeoutMs = 5000)
{
    // The timeout is set on a copy because the caller's request is const and may be used again.
    QNetworkRequest r(request);
    // The transfer timeout aborts the request, which also emits finished. Without it a server that
    // never answers would keep loop.exec() from returning.
    r.setTransferTimeout(transferTimeoutMs);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = manager.sendCustomRequest(r, method, body);
    QEventLoop loop;
    // The reply reports through the event loop, so connecting after sending but before exec()
    // cannot miss the signal.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched f;
    f.elapsedMs = timer.elapsed();
    f.error = reply->error();
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply may already be closed, and reading a closed device prints a warning and
    // gives nothing. In that case body stays empty.
    if (reply->isOpen())
        f.body = reply->readAll();
    f.headers = reply->rawHeaderPairs();
    // Everything needed has been copied into f by now. The deletion itself waits for an event loop
    // to run, so the reply is not destroyed from within its own signal handling.
    reply->deleteLater();
    return f;
}

QNetworkRequest requestTo(const Server &server, const QString &path)
{
    return QNetworkRequest(QUrl(server.url(path)));
}

} // namespace

// The class holds no shared state: each test builds its own Server or Request, so tests can run
// alone or in any order. A slot ending in _data supplies the rows for the test of the same name,
// which then runs once per row.
class TestFakeHttpServer : public QObject {
    Q_OBJECT
private slots:
    void listensOnLoopbackWithEphemeralPort();
    void routing_data();
    void routing();
    void recordsRequestHeadersInOrder();
    void sendsReplyHeadersInOrderWithSeveralCookies();
    void decodesFormsAsPhp_data();
    void decodesFormsAsPhp();
    void decodesFormsWithLegacyKoreanCodec();
    void parsesCookies();
    void parsesMultipartParts();
    void recordsClientMultipartUpload();
    void readsChunkedAndContinuedRequestBodies();
    void sendsChunkedReply();
    void delaysAndThrottles();
    void neverAnsweredRequestTimesOutAtClient();
    void brokenOffReplies_data();
    void brokenOffReplies();
    void keepAliveAndConnectionClose();
    void nestedLoopsOnMainThreadServeConcurrently();
    void waitForRequestsProcessesCallerEvents();
    void enforcesLimits();
    void stopsCleanlyWithPendingConnections();
};

void TestFakeHttpServer::listensOnLoopbackWithEphemeralPort()
{
    // Without a port argument the system picks a free one, so two servers, or two test runs at the
    // same time, do not collide.
    Server a, b;
    QVERIFY(a.start());
    QVERIFY(b.start());
    QVERIFY(a.port() != 0);
    QVERIFY(a.port() != b.port());
    QCOMPARE(a.origin(), QStringLiteral("http://127.0.0.1:%1").arg(a.port()));
    QCOMPARE(a.url("/x?y=1"), a.origin() + "/x?y=1");

    // The port is taken: a second server on it must fail, not hang.
    Server c;
    QVERIFY(!c.start(a.port()));
}

// Each row names a method and a path, and the body of the route that must win. The bodies are all
// different, so the body alone tells which route was chosen.
void TestFakeHttpServer::routing_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("exact") << QByteArray("GET") << "/login" << QByteArray("login-get");
    QTest::newRow("query ignored") << QByteArray("GET") << "/login?next=%2F" << QByteArray("login-get");
    QTest::newRow("method picks route") << QByteArray("POST") << "/login" << QByteArray("login-post");
    QTest::newRow("any method") << QByteArray("DELETE") << "/any" << QByteArray("any");
    // The path "/any" has a route for "*" and one for PUT. DELETE in the row above falls to "*",
    // while PUT must reach its own route.
    QTest::newRow("named method beats any") << QByteArray("PUT") << "/any" << QByteArray("any-put");
    QTest::newRow("prefix") << QByteArray("GET") << "/files/a/b.jpg" << QByteArray("files");
    QTest::newRow("longer prefix") << QByteArray("GET") << "/files/big/1" << QByteArray("files-big");
    QTest::newRow("exact beats prefix") << QByteArray("GET") << "/files/exact" << QByteArray("exact");
    QTest::newRow("later replaces earlier") << QByteArray("GET") << "/replaced" << QByteArray("second");
    QTest::newRow("no match uses fallback") << QByteArray("GET") << "/nowhere" << QByteArray("fallback");
    // The path has a GET route, but "get" is a different method, so the request must end at the
    // fallback.
    QTest::newRow("method is case-sensitive") << QByteArray("get") << "/login" << QByteArray("fallback");
}

void TestFakeHttpServer::routing()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);

    Server server;
    QVERIFY(server.start());
    server.route("GET", "/login", Reply::text("login-get"));
    server.route("POST", "/login", Reply::text("login-post"));
    server.route("*", "/any", Reply::text("any"));
    server.route("PUT", "/any", Reply::text("any-put"));
    server.route("GET", "/files/*", Reply::text("files"));
    server.route("GET", "/files/big/*", Reply::text("files-big"));
    server.route("GET", "/files/exact", Reply::text("exact"));
    server.route("GET", "/replaced", Reply::text("first"));
    server.route("GET", "/replaced", Reply::text("second"));
    server.setFallback([](const Request &) { return Reply::text("fallback", 404); });

    // The request is written as raw bytes so that the method reaches the server exactly as the row
    // spells it. "Connection: close" lets rawExchange return as soon as the reply is complete.
    const RawResult raw = rawExchange(server.port(), method + ' ' + path.toUtf8()
                                      + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The blank line that ends the headers is part of the comparison, so the whole body must equal
    // the expected text. Comparing the ending alone would also accept a longer body that ends in
    // the same word.
    QVERIFY2(raw.data.endsWith("\r\n\r\n" + expected), raw.data.constData());
}

// A raw request is needed here because QNetworkAccessManager adds headers of its own, and the
// comparison covers the full list with its order, its spelling and its duplicates.
void TestFakeHttpServer::recordsRequestHeadersInOrder()
{
    Server server;
    QVERIFY(server.start());
    // Without any route the default fallback answers 404.
    const RawResult raw = rawExchange(server.port(),
        "POST /p%20q?a=1&b=2 HTTP/1.1\r\nHost: h\r\nX-B: 2\r\nx-a: 1\r\nX-B: 3\r\n"
        "Content-Length: 5\r\nConnection: close\r\n\r\nhello");
    QVERIFY(raw.data.startsWith("HTTP/1.1 404 Not Found\r\n"));

    QCOMPARE(server.requestCount(), 1);
    const Request r = server.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, QByteArray("/p%20q?a=1&b=2"));
    QCOMPARE(r.path, QByteArray("/p%20q"));
    QCOMPARE(r.query, QByteArray("a=1&b=2"));
    QCOMPARE(r.version, QByteArray("HTTP/1.1"));
    const HeaderList expected = {{"Host", "h"}, {"X-B", "2"}, {"x-a", "1"}, {"X-B", "3"},
                                 {"Content-Length", "5"}, {"Connection", "close"}};
    QCOMPARE(r.headers, expected);
    // Lookup ignores case and returns the first match: X-B was sent as 2 and then 3, and the
    // answer is 2.
    QCOMPARE(r.header("x-b"), QByteArray("2"));
    QCOMPARE(r.header("X-A"), QByteArray("1"));
    QVERIFY(!r.hasHeader("Cookie"));
    QCOMPARE(r.body, QByteArray("hello"));
    QCOMPARE(r.queryValue("b"), QStringLiteral("2"));
    // Paths are recorded and looked up in their encoded form, so "/p%20q" finds the request and
    // the decoded "/p q" does not.
    QCOMPARE(server.requestsTo("/p%20q").size(), 1);
    QVERIFY(server.requestsTo("/p q").isEmpty());
}

void TestFakeHttpServer::sendsReplyHeadersInOrderWithSeveralCookies()
{
    Server server;
    QVERIFY(server.start());
    Reply reply = Reply::text("ok");
    reply.reason = "Fine";
    // Each call appends and returns the same reply, so a repeated name adds a second header
    // instead of replacing the first. Set-Cookie depends on this, as several cookies cannot be
    // joined into one header line.
    reply.header("Set-Cookie", "sid=abc; path=/; HttpOnly")
         .header("X-Mid", "1")
         .header("Set-Cookie", "lang=ko; path=/");
    server.route("GET", "/c", reply);

    const RawResult raw = rawExchange(server.port(), "GET /c HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Comparing the whole reply fixes the order: first the type set by Reply::text, then the added
    // headers as they were given, then the length and connection headers from the server.
    QCOMPARE(raw.data,
             QByteArray("HTTP/1.1 200 Fine\r\nContent-Type: text/plain; charset=utf-8\r\n"
                        "Set-Cookie: sid=abc; path=/; HttpOnly\r\nX-Mid: 1\r\n"
                        "Set-Cookie: lang=ko; path=/\r\nContent-Length: 2\r\n"
                        "Connection: close\r\n\r\nok"));
    QVERIFY(raw.closedByServer);

    // A client cookie jar sees both cookies.
    QNetworkAccessManager manager;
    const Fetched f = fetch(manager, requestTo(server, "/c"));
    QCOMPARE(f.error, QNetworkReply::NoError);
    // Both cookies have the path "/", so asking for the root URL finds them although they were set
    // by a reply from "/c".
    const auto cookies = manager.cookieJar()->cookiesForUrl(QUrl(server.url("/")));
    QCOMPARE(cookies.size(), 2);
}

void TestFakeHttpServer::decodesFormsAsPhp_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<FieldList>("expected");

    // A plus must become a blank before the percent codes are decoded. In the other order "%2B"
    // would first turn into a plus and then into a blank, giving "a b c".
    QTest::newRow("plus is blank, %2B is plus") << QByteArray("p=a+b%2Bc")
        << FieldList{{"p", "a b+c"}};
    QTest::newRow("duplicates kept in order") << QByteArray("x=1&y=2&x=3")
        << FieldList{{"x", "1"}, {"y", "2"}, {"x", "3"}};
    QTest::newRow("encoded name and utf-8") << QByteArray("na%6De=%ED%95%9C+%EA%B8%80")
        << FieldList{{"name", QString::fromUtf8("한 글")}};
    QTest::newRow("no equals sign is empty value") << QByteArray("flag&k=v")
        << FieldList{{"flag", ""}, {"k", "v"}};
    // The pieces between the ampersands are "", "", "=v", "k=" and "". Only "k=" has a name, so it
    // alone is kept, with an empty value.
    QTest::newRow("empty pieces and names dropped") << QByteArray("&&=v&k=&")
        << FieldList{{"k", ""}};
    QTest::newRow("second equals belongs to value") << QByteArray("k=a=b")
        << FieldList{{"k", "a=b"}};
    // A percent sign counts as a code only with two hex digits after it. "%" at the end, "%zz" and
    // "%4" do not have them and stay as they are.
    QTest::newRow("broken percent kept") << QByteArray("k=100%&j=%zz%4")
        << FieldList{{"k", "100%"}, {"j", "%zz%4"}};
    QTest::newRow("empty") << QByteArray() << FieldList{};
}

void TestFakeHttpServer::decodesFormsAsPhp()
{
    QFETCH(QByteArray, encoded);
    QFETCH(FieldList, expected);
    QCOMPARE(decodeUrlEncoded(encoded), expected);

    // The same bytes serve as body and as query, which shows that both are decoded by the same
    // rules. No server is needed, because decoding works on a Request filled in by hand.
    Request r;
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    r.body = encoded;
    r.query = encoded;
    QCOMPARE(r.formFields(), expected);
    QCOMPARE(r.queryFields(), expected);
    // For a repeated name formValue gives the first value: "x=1&y=2&x=3" gives 1. The empty row is
    // skipped because first() must not be called on an empty list.
    if (!expected.isEmpty())
        QCOMPARE(r.formValue(expected.first().first), expected.first().second);
}

void TestFakeHttpServer::decodesFormsWithLegacyKoreanCodec()
{
    // Qt owns the codec, so it must not be deleted here.
    QTextCodec *euckr = QTextCodec::codecForName("EUC-KR");
    QVERIFY(euckr);
    const QString title = QString::fromUtf8("영화 제목+1");
    // toPercentEncoding turns the blank into %20 and the plus into %2B, so both survive form
    // decoding. The codec must be applied after the percent codes are undone, since they encode
    // EUC-KR bytes and not characters.
    const QByteArray encoded = "title=" + euckr->fromUnicode(title).toPercentEncoding() + "&x=1";
    Request r;
    // No Content-Type is set, and formValue still reads the body as a URL-encoded form.
    r.body = encoded;
    QCOMPARE(r.formValue("title", euckr), title);
    QCOMPARE(r.formValue("missing", euckr), QString());
    // Read as UTF-8 the same bytes do not give the title back.
    QVERIFY(r.formValue("title") != title);
}

void TestFakeHttpServer::parsesCookies()
{
    Request r;
    // Covers blanks on either side of a semicolon, no blank at all, an empty value and a name
    // without an equals sign. The second header is spelled in lower case, and its cookie must
    // follow those of the first.
    r.headers = {{"Cookie", "sid=abc; lang=ko ;empty=; flag"}, {"cookie", "late=1"}};
    const QList<QPair<QByteArray, QByteArray>> expected = {
        {"sid", "abc"}, {"lang", "ko"}, {"empty", ""}, {"flag", ""}, {"late", "1"}};
    QCOMPARE(r.cookies(), expected);
}

void TestFakeHttpServer::parsesMultipartParts()
{
    Request r;
    r.headers = {{"Content-Type", "multipart/form-data; boundary=\"XyZ\""}};
    // File bytes with a NUL and a near-boundary inside.
    const QByteArray fileBytes = QByteArray("\xff\xd8--XyZnot-a-boundary\r\n") + QByteArray("\x00\x01", 2);
    // The line break before a boundary belongs to the boundary and not to the body: "again" comes
    // out without it, while the break inside the first title is kept. The text before the first
    // boundary and after the closing one is dropped.
    r.body = "preamble\r\n--XyZ\r\n"
             "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
             "first line\r\nsecond\r\n"
             "--XyZ\r\n"
             "Content-Disposition: form-data; name=\"file\"; filename=\"a;b \\\"c\\\".jpg\"\r\n"
             "Content-Type: image/jpeg\r\n\r\n"
             + fileBytes +
             "\r\n--XyZ\r\n"
             "Content-Disposition: form-data; name=\"empty\"; filename=\"\"\r\n\r\n"
             "\r\n--XyZ\r\n"
             "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
             "again\r\n"
             "--XyZ--\r\nepilogue";

    const QList<MultipartPart> parts = r.multipartParts();
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0].name, QByteArray("title"));
    QVERIFY(!parts[0].hasFileName);
    QCOMPARE(parts[0].body, QByteArray("first line\r\nsecond"));
    QCOMPARE(parts[1].name, QByteArray("file"));
    QVERIFY(parts[1].hasFileName);
    // A semicolon inside quotes does not end the parameter, and the backslashes before the inner
    // quotes are removed.
    QCOMPARE(parts[1].fileName, QByteArray("a;b \"c\".jpg"));
    QCOMPARE(parts[1].contentType, QByteArray("image/jpeg"));
    QCOMPARE(parts[1].header("content-type"), QByteArray("image/jpeg"));
    QCOMPARE(parts[1].body, fileBytes);
    QCOMPARE(parts[1].headers.size(), 2);
    // hasFileName tells an empty file name from none at all. Browsers send an empty one for a file
    // field with no file chosen.
    QVERIFY(parts[2].hasFileName);
    QCOMPARE(parts[2].fileName, QByteArray());
    QCOMPARE(parts[2].body, QByteArray());
    QCOMPARE(parts[3].body, QByteArray("again"));

    // Fields without a file name read like a posted form, duplicates kept.
    const FieldList expected = {{"title", "first line\r\nsecond"}, {"title", "again"}};
    QCOMPARE(r.formFields(), expected);

    // Not multipart, or no boundary: no parts.
    r.headers = {{"Content-Type", "multipart/form-data"}};
    QVERIFY(r.multipartParts().isEmpty());
    r.headers = {{"Content-Type", "text/plain; boundary=XyZ"}};
    QVERIFY(r.multipartParts().isEmpty());
}

void TestFakeHttpServer::recordsClientMultipartUpload()
{
    Server server;
    QVERIFY(server.start());
    server.route("POST", "/upload", Reply::json("{\"result\":\"ok\"}"));

    // 300 KB is far more than one network read usually delivers, so the server has to join many
    // pieces. As 7 is odd, i * 7 runs through all 256 byte values, NUL and line breaks included.
    QByteArray image(300 * 1024, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    // The manager does not take ownership of the multipart, and the upload reads from it, so it
    // must outlive the reply. It is declared before the manager and is thus destroyed after it,
    // even when a failed check returns early.
    QHttpMultiPart multipart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"title\"");
    field.setBody(QString::fromUtf8("제목 a+b").toUtf8());
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"upload\"; filename=\"cover.jpg\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
    file.setBody(image);
    multipart.append(field);
    multipart.append(file);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.url("/upload")));
    QNetworkReply *reply = manager.post(request, &multipart);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("{\"result\":\"ok\"}"));
    delete reply;

    const Request recorded = server.lastRequest();
    const QList<MultipartPart> parts = recorded.multipartParts();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0].name, QByteArray("title"));
    // A multipart value is taken as plain UTF-8 without form decoding, so the plus in it stays a
    // plus.
    QCOMPARE(recorded.formValue("title"), QString::fromUtf8("제목 a+b"));
    QCOMPARE(parts[1].fileName, QByteArray("cover.jpg"));
    QCOMPARE(parts[1].contentType, QByteArray("image/jpeg"));
    QCOMPARE(parts[1].body, image);
}

void TestFakeHttpServer::readsChunkedAndContinuedRequestBodies()
{
    Server server;
    QVERIFY(server.start());
    server.route("POST", "/up", Reply::text("got"));

    // Chunk sizes are hexadecimal: 5 bytes for "hello" and A, that is 10, for ", chunked!". The
    // extension after the semicolon and the trailer after the last chunk must not end up in the
    // body.
    RawResult raw = rawExchange(server.port(),
        "POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        "5;ext=1\r\nhello\r\nA\r\n, chunked!\r\n0\r\nX-Trailer: t\r\n\r\n");
    QVERIFY(raw.data.endsWith("\r\n\r\ngot"));
    QCOMPARE(server.lastRequest().body, QByteArray("hello, chunked!"));

    // A client that waits for "100 Continue" before sending its body.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("POST /up HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    QVERIFY(socket.waitForReadyRead(2000));
    // Exactly the interim reply must be there: the body has not been sent yet, so a final reply at
    // this point would mean that the server did not wait for it.
    QCOMPARE(socket.readAll(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write("body");
    QVERIFY(socket.waitForReadyRead(2000));
    QVERIFY(socket.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
    QCOMPARE(server.lastRequest().body, QByteArray("body"));
}

void TestFakeHttpServer::sendsChunkedReply()
{
    Server server;
    QVERIFY(server.start());
    // The body has 2503 bytes, which makes chunks of 1000, 1000 and 503, or 3e8, 3e8 and 1f7 in
    // hexadecimal. The checks below look for the first size, and for the last chunk with the
    // terminating zero chunk.
    Reply reply = Reply::text(QByteArray(2500, 'z') + "end");
    reply.chunked = true;
    reply.chunkSize = 1000;
    server.route("GET", "/chunked", reply);

    const RawResult raw = rawExchange(server.port(), "GET /chunked HTTP/1.1\r\nConnection: close\r\n\r\n");
    QVERIFY(raw.data.contains("Transfer-Encoding: chunked\r\n"));
    // A chunked message must not state a length as well, since the chunks themselves mark its end.
    QVERIFY(!raw.data.contains("Content-Length"));
    QVERIFY(raw.data.contains("\r\n\r\n3e8\r\n"));
    QVERIFY(raw.data.endsWith("\r\n1f7\r\n" + QByteArray(500, 'z') + "end\r\n0\r\n\r\n"));

    QNetworkAccessManager manager;
    const Fetched f = fetch(manager, requestTo(server, "/chunked"));
    QCOMPARE(f.error, QNetworkReply::NoError);
    QCOMPARE(f.body, reply.body);
}

void TestFakeHttpServer::delaysAndThrottles()
{
    Server server;
    QVERIFY(server.start());
    Reply delayed = Reply::text("late");
    delayed.delayMs = 400;
    server.route("GET", "/delayed", delayed);
    Reply throttled = Reply::text(QByteArray(2000, 't'));
    throttled.bytesPerSecond = 4000; // about half a second
    server.route("GET", "/throttled", throttled);

    QNetworkAccessManager manager;
    Fetched f = fetch(manager, requestTo(server, "/delayed"));
    QCOMPARE(f.body, QByteArray("late"));
    // The bound allows 20 ms, or 5 percent of the delay, because a coarse Qt timer may fire that
    // much early.
    QVERIFY2(f.elapsedMs >= 380, QByteArray::number(f.elapsedMs).constData());

    f = fetch(manager, requestTo(server, "/throttled"));
    QCOMPARE(f.error, QNetworkReply::NoError);
    QCOMPARE(f.body, throttled.body);
    // 2000 bytes at 4000 per second take about 500 ms. A server that ignored the rate would finish
    // in a few milliseconds, far below the bound.
    QVERIFY2(f.elapsedMs >= 400, QByteArray::number(f.elapsedMs).constData());

    // Clients that leave during the delay or the throttle leave the server well.
    for (const QByteArray path : {QByteArray("/delayed"), QByteArray("/throttled")}) {
        QTcpSocket gone;
        gone.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(gone.waitForConnected(1000));
        gone.write("GET " + path + " HTTP/1.1\r\n\r\n");
        // abort() discards unsent data, so the request must have left the socket first. Otherwise
        // the server might see a connection without a request.
        QVERIFY(gone.waitForBytesWritten(1000));
        // The delayed reply is left at once, well inside its 400 ms. The throttled one is left
        // after 150 of its roughly 500 ms, while the body is being sent.
        QTest::qWait(path == "/throttled" ? 150 : 0);
        gone.abort();
    }
    // Longer than the 400 ms delay and than what remained of the throttled reply, so whatever the
    // server still had planned for the lost clients falls due before the final request.
    QTest::qWait(500);
    QCOMPARE(fetch(manager, requestTo(server, "/delayed")).body, QByteArray("late"));
}

void TestFakeHttpServer::neverAnsweredRequestTimesOutAtClient()
{
    Server server;
    QVERIFY(server.start());
    Reply silent;
    silent.neverAnswer = true;
    server.route("POST", "/silent", silent);

    QNetworkAccessManager manager;
    // The client gives up after 300 ms, and fetch reports its own abort as OperationCanceledError.
    // A connection closed by the server would give a different error.
    const Fetched f = fetch(manager, requestTo(server, "/silent"), "POST", "a=1", 300);
    QCOMPARE(f.error, QNetworkReply::OperationCanceledError);
    QVERIFY(f.elapsedMs < 3000);
    // The request was still read and recorded.
    QCOMPARE(server.lastRequest().formValue("a"), QStringLiteral("1"));
}

// In both number columns -1 switches the feature off: no early close, or the true length in the
// header. The first three rows cut the body short, while the last sends all ten bytes but
// announces 100.
void TestFakeHttpServer::brokenOffReplies_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<qint64>("closeAfter");
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<QByteArray>("expectedBody");

    QTest::newRow("closed early") << false << qint64(3) << qint64(-1) << QByteArray("abc");
    QTest::newRow("closed early, chunked") << true << qint64(4) << qint64(-1) << QByteArray("abcd");
    QTest::newRow("closed before body") << false << qint64(0) << qint64(-1) << QByteArray();
    QTest::newRow("short body") << false << qint64(-1) << qint64(100) << QByteArray("abcdefghij");
}

void TestFakeHttpServer::brokenOffReplies()
{
    QFETCH(bool, chunked);
    QFETCH(qint64, closeAfter);
    QFETCH(qint64, declared);
    QFETCH(QByteArray, expectedBody);

    Server server;
    QVERIFY(server.start());
    Reply reply = Reply::text("abcdefghij");
    reply.chunked = chunked;
    // With chunks of 2 bytes a limit of 4 is reached after exactly two chunks. The limit counts
    // body bytes only, without the size lines and line breaks around them.
    reply.chunkSize = 2;
    reply.closeAfterBodyBytes = closeAfter;
    reply.declaredLength = declared;
    server.route("GET", "/broken", reply);

    const RawResult raw = rawExchange(server.port(), "GET /broken HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(raw.closedByServer);
    // The close must come unannounced. With this header the client would be told to expect it, and
    // the reply would look less like a broken connection.
    QVERIFY(!raw.data.contains("Connection: close"));
    const QByteArray sentBody = raw.data.mid(raw.data.indexOf("\r\n\r\n") + 4);
    if (chunked) {
        QCOMPARE(sentBody, QByteArray("2\r\nab\r\n2\r\ncd\r\n")); // no last chunk
        return; // whether a client notices a missing last chunk depends on its timing
    }
    QCOMPARE(sentBody, expectedBody);
    // The header still promises the full 10 bytes when only 3 or none are sent. This gap is what
    // lets a client see that the body is incomplete.
    QVERIFY(raw.data.contains(declared >= 0 ? "Content-Length: 100\r\n" : "Content-Length: 10\r\n"));

    QNetworkAccessManager manager;
    const Fetched f = fetch(manager, requestTo(server, "/broken"));
    QCOMPARE(f.error, QNetworkReply::RemoteHostClosedError);
    // How much of a broken body the client hands over depends on timing, so any beginning of the
    // sent bytes is accepted, even an empty one.
    QVERIFY(expectedBody.startsWith(f.body));
}

void TestFakeHttpServer::keepAliveAndConnectionClose()
{
    Server server;
    QVERIFY(server.start());
    server.route("GET", "/k", Reply::text("k"));

    // Two pipelined requests on one connection; the second asks to close.
    RawResult raw = rawExchange(server.port(),
        "GET /k HTTP/1.1\r\nHost: x\r\n\r\nGET /k HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QCOMPARE(raw.data.count("HTTP/1.1 200 OK"), 2);
    QCOMPARE(raw.data.count("Connection: close"), 1);
    QVERIFY(raw.closedByServer);

    // HTTP/1.1 without "close" stays open.
    raw = rawExchange(server.port(), "GET /k HTTP/1.1\r\nHost: x\r\n\r\n", 400);
    QVERIFY(raw.data.endsWith("\r\n\r\nk"));
    QVERIFY(!raw.closedByServer);

    // HTTP/1.0 closes unless it asks for keep-alive.
    raw = rawExchange(server.port(), "GET /k HTTP/1.0\r\n\r\n", 1000);
    QVERIFY(raw.closedByServer);
    raw = rawExchange(server.port(), "GET /k HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 400);
    QVERIFY(raw.data.contains("\r\nConnection: keep-alive\r\n"));
    QVERIFY(!raw.closedByServer);

    // A reply that says "Connection: close" closes.
    Reply closing = Reply::text("bye");
    closing.header("Connection", "close");
    server.route("GET", "/bye", closing);
    raw = rawExchange(server.port(), "GET /bye HTTP/1.1\r\n\r\n", 1000);
    QVERIFY(raw.closedByServer);
    // The server closes because of the header in the reply and must not add a second one of its
    // own.
    QCOMPARE(raw.data.count("Connection: close"), 1);

    // HEAD gets the length but no body.
    server.route("HEAD", "/k", Reply::text("k"));
    raw = rawExchange(server.port(), "HEAD /k HTTP/1.1\r\nConnection: close\r\n\r\n");
    QVERIFY(raw.data.contains("Content-Length: 1\r\n"));
    QVERIFY(raw.data.endsWith("\r\n\r\n"));
}

void TestFakeHttpServer::nestedLoopsOnMainThreadServeConcurrently()
{
    Server server;
    QVERIFY(server.start());
    Reply slow = Reply::text("slow");
    slow.delayMs = 500;
    server.route("GET", "/slow", slow);
    server.route("GET", "/fast", [](const Request &r) {
        return Reply::text("fast:" + r.queryValue("n").toUtf8());
    });

    QNetworkAccessManager manager;
    QNetworkReply *slowReply = manager.get(requestTo(server, "/slow"));
    // While the slow request waits, nested loops on this thread fetch others.
    QByteArray nested;
    // The timer fires inside loop.exec() below, and each fetch then opens a further loop on top of
    // it. The lambda holds references to locals, which is valid because the function does not
    // leave exec() before the lambda has returned.
    QTimer::singleShot(50, [&] {
        for (int i = 0; i < 3; ++i)
            nested += fetch(manager, requestTo(server, QStringLiteral("/fast?n=%1").arg(i))).body + ";";
    });
    QEventLoop loop;
    connect(slowReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A safeguard against waiting forever. Either signal ends the loop, so isFinished() is checked
    // afterwards to tell a real answer from the time limit.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(slowReply->isFinished());
    QCOMPARE(slowReply->readAll(), QByteArray("slow"));
    QCOMPARE(nested, QByteArray("fast:0;fast:1;fast:2;"));
    delete slowReply;

    // The server answered the fast requests before the slow one.
    const QList<Request> seen = server.requests();
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen.first().path, QByteArray("/slow"));
}

void TestFakeHttpServer::waitForRequestsProcessesCallerEvents()
{
    Server server;
    QVERIFY(server.start());
    server.route("GET", "/w", Reply::text("w"));
    QNetworkAccessManager manager;
    // The request is only sent once this thread's events are processed.
    QNetworkReply *reply = manager.get(requestTo(server, "/w"));
    QVERIFY(server.waitForRequests(1, 3000));
    // The number is the total recorded so far and not a count of new arrivals. One request is
    // recorded, so waiting for two must run into the time limit.
    QVERIFY(!server.waitForRequests(2, 100));
    delete reply;

    server.clearRequests();
    QCOMPARE(server.requestCount(), 0);
    QVERIFY(!server.waitForRequests(1, 50));
    // With nothing recorded, lastRequest gives an empty Request, whose method is empty.
    QCOMPARE(server.lastRequest().method, QByteArray());
}

void TestFakeHttpServer::enforcesLimits()
{
    Server server;
    // As the checks below show, the values are at most 2 connections, 1000 bytes per request, 300
    // ms of idle time and 3 recorded requests.
    server.setLimits(2, 1000, 300, 3);
    QVERIFY(server.start());
    server.route("*", "/l", Reply::text("l"));

    // Request too large.
    RawResult raw = rawExchange(server.port(),
        "POST /l HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'x'));
    QVERIFY(raw.data.startsWith("HTTP/1.1 413 "));
    QVERIFY(raw.closedByServer);
    // A chunked request states no total length in its headers, so the limit must also be applied
    // to the chunks. 7d0 is 2000 bytes, twice what is allowed.
    raw = rawExchange(server.port(),
        "POST /l HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n" + QByteArray(2000, 'x'));
    QVERIFY(raw.data.startsWith("HTTP/1.1 413 "));

    // Idle connections are closed.
    QElapsedTimer timer;
    timer.start();
    // The request line is never completed, so only the idle limit can end this connection. The
    // window of 3000 ms is far longer than the 300 ms limit, so a close inside it comes from the
    // server.
    raw = rawExchange(server.port(), "GET /l HTT", 3000);
    QVERIFY(raw.closedByServer);
    QVERIFY(timer.elapsed() < 2000);

    // Connections beyond the limit are refused.
    QTcpSocket first, second, third;
    for (QTcpSocket *s : {&first, &second}) {
        s->connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s->waitForConnected(1000));
    }
    // Gives the server time to take in the first two connections. The pause must stay well below
    // the idle limit of 300 ms, after which they would be closed and their places would be free
    // again.
    QTest::qWait(50);
    third.connectToHost(QHostAddress::LocalHost, server.port());
    third.waitForConnected(1000);
    third.write("GET /l HTTP/1.1\r\n\r\n");
    // A refused client may see the close as a failed wait or as an end without data, and both are
    // accepted. What must not arrive is a reply.
    QVERIFY(!third.waitForReadyRead(500) || third.readAll().isEmpty());
    QTRY_COMPARE(third.state(), QAbstractSocket::UnconnectedState);

    // Only the latest requests stay recorded.
    first.abort();
    second.abort();
    // The server may not have seen the two aborts yet and refuse a new
    // connection meanwhile: a refused request is not recorded, so try again.
    for (int i = 0; i < 5; ++i) {
        const QByteArray request = "GET /l?i=" + QByteArray::number(i) + " HTTP/1.1\r\nConnection: close\r\n\r\n";
        // The macro evaluates its expression on each try and once more for the final check, so one
        // value of i can be sent several times. The checks below therefore rely only on the count
        // and on the last query.
        QTRY_VERIFY_WITH_TIMEOUT(rawExchange(server.port(), request).data.startsWith("HTTP/1.1 200 "), 5000);
    }
    const QList<Request> kept = server.requests();
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.last().query, QByteArray("i=4"));
}

void TestFakeHttpServer::stopsCleanlyWithPendingConnections()
{
    // Held by pointer so that the server can be destroyed at a chosen moment, while the client
    // sockets are still alive to observe it.
    auto server = std::make_unique<Server>();
    QVERIFY(server->start());
    Reply silent;
    silent.neverAnswer = true;
    server->route("GET", "/silent", silent);
    Reply slow = Reply::text(QByteArray(100000, 's'));
    // 100000 bytes at 1000 per second would take 100 seconds, so this reply is certain to be
    // unfinished when the server is destroyed.
    slow.bytesPerSecond = 1000;
    server->route("GET", "/slow", slow);

    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, server->port());
    b.connectToHost(QHostAddress::LocalHost, server->port());
    QVERIFY(a.waitForConnected(1000) && b.waitForConnected(1000));
    a.write("GET /silent HTTP/1.1\r\n\r\n");
    b.write("GET /slow HTTP/1.1\r\n\r\n");
    a.flush();
    b.flush();
    // Both requests must have been read before the shutdown. Otherwise the test could pass with
    // idle connections and never reach the silent and the throttled case.
    QVERIFY(server->waitForRequests(2, 2000));

    QElapsedTimer timer;
    timer.start();
    server.reset();
    QVERIFY(timer.elapsed() < 1000);
    // The sockets learn of the close only when this thread handles events, so the state is polled
    // with QTRY_COMPARE, which runs them between tries.
    QTRY_COMPARE(a.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(b.state(), QAbstractSocket::UnconnectedState);
}

// Supplies a QCoreApplication, which the event loops, timers and network classes need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestFakeHttpServer)
#include "tst_fakehttpserver.moc"
