// The synchronous request helpers against the fake server: what goes on the
// wire, how replies are decoded, and how waits end.
#include "FakeHttpServer.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "LocalCodePage.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

namespace {

// wireForm compares the whole header value, so a one-character change here or in the helpers fails
// the rows for get, the EUC-KR form and the multipart post with an empty agent.
const QByteArray MsieAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; WOW64; Trident/4.0; SLCC1)";
// Expected from both UTF-8 form helpers. They differ only in how they decode the reply, so their
// rows share this agent.
const QByteArray TridentAgent =
    "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";

// The body is created without a parent and nothing here keeps a pointer to it, so responsibility
// for it passes to httpPostMultipart with the call. append() stores a copy of the part, which is
// why the local one may go out of scope.
QHttpMultiPart *onePartBody()
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // QHttpPart adds no Content-Disposition of its own. wireForm reads the file name back from
    // this one.
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(QByteArray("form-data; name=\"file\"; filename=\"a.jpg\"")));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QVariant(QByteArray("image/jpeg")));
    part.setBody("JPEGDATA");
    multipart->append(part);
    return multipart;
}

// Sends one request with the named helper; the multipart variants are
// "multipart" (empty referer and agent, UTF-8), "multipart-local8bit" and
// "multipart-custom" (referer and agent given).
QString send(const QString &helper, QNetworkAccessManager *manager, const QUrl &url)
{
    // Used by the two UTF-8 form helpers. The EUC-KR helper takes a finished body string instead,
    // so "k=v" is written out for it, and the three rows expect the same body.
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("k"), QStringLiteral("v"));
    if (helper == "get")
        return httpGet(manager, url);
    if (helper == "form")
        return httpPostForm(manager, url, form);
    if (helper == "form-local8bit")
        return httpPostFormLocal8Bit(manager, url, form);
    if (helper == "euckr-form")
        return httpPostEucKrForm(manager, url, QStringLiteral("k=v"));
    if (helper == "multipart")
        return httpPostMultipart(manager, url, onePartBody(), QString(), false, QString());
    if (helper == "multipart-local8bit")
        return httpPostMultipart(manager, url, onePartBody(), QString(), true, QString());
    // The referer holds Korean on purpose: wireForm expects it on the wire in the local 8-bit code
    // page, not in UTF-8 or percent-encoded. The bool before the agent picks the decoding of the
    // reply, false for UTF-8 and true for local 8-bit.
    if (helper == "multipart-custom")
        return httpPostMultipart(manager, url, onePartBody(), QStringLiteral("http://127.0.0.1/업로드"),
                                 false, QStringLiteral("Agent/1.0"));
    if (helper == "post") {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
        request.setRawHeader("X-Caller", "kept");
        // The buffer can live on the stack because httpPost returns only once the reply has ended;
        // an asynchronous call would read from a dead device. setData() must come before open(),
        // since QBuffer ignores it on an open buffer.
        QBuffer body;
        body.setData("raw body");
        body.open(QIODevice::ReadOnly);
        return httpPost(manager, request, &body);
    }
    // qFatal ends the process, so a mistyped helper name in a data row cannot pass as an empty
    // reply. The return below only satisfies the signature.
    qFatal("unknown helper %s", qPrintable(helper));
    return QString();
}

// The configuration is one instance for the whole process and init() does not reset it. A test
// that changes the bound must call this before its first check, because a failing QCOMPARE or
// QVERIFY returns from the test at once.
void restoreBound()
{
    ImplementationConfig::instance().setValue(QStringLiteral("network/max_reply_bytes"),
                                              QString::number(ImplementationConfig::DefaultMaxReplyBytes));
}

// The process's peak resident memory (VmHWM), in KiB.
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without /proc both readings are 0, so the growth computed from them is 0 as well.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmHWM:   20480 kB", mid(6) drops the label, trimmed() the padding,
        // and the first piece of the split is "20480".
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and calls
// init() before each of those runs. The server and the manager are shared by all tests, so routes,
// requests and settings carry over unless they are reset.
class HttpHelpersTest : public QObject {
    Q_OBJECT
private:
    // Declared before the manager, so it is destroyed after it and outlives the manager's replies.
    fakehttp::Server server;
    QNetworkAccessManager manager;

private slots:
    // A failure here makes Qt Test skip the test functions, which would have no server to talk to.
    void initTestCase() { QVERIFY(server.start()); }

    void init()
    {
        // wireForm counts requests and expects exactly one, so those of earlier rows must be gone.
        // The 30 second limit undoes the 400 ms that the stall test sets.
        server.clearRoutes();
        server.clearRequests();
        setHttpTransferTimeoutMs(30000);
    }

    // Each header is "Name: value", or "!Name" for a header that must be absent.
    void wireForm_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QByteArray>("method");
        // An empty body switches the body comparison off. The multipart rows need that because
        // their boundary is not fixed; their parts are checked instead.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("headers");

        const QByteArray utf8Form = "Content-Type: application/x-www-form-urlencoded; charset=UTF-8";
        // The form content type is expected on the GET too, although it carries no body.
        QTest::newRow("get") << "get" << QByteArray("GET") << QByteArray()
                             << QList<QByteArray>{utf8Form, "User-Agent: " + MsieAgent};
        QTest::newRow("form") << "form" << QByteArray("POST") << QByteArray("k=v")
                              << QList<QByteArray>{utf8Form, "User-Agent: " + TridentAgent};
        QTest::newRow("form, local 8-bit reply")
            << "form-local8bit" << QByteArray("POST") << QByteArray("k=v")
            << QList<QByteArray>{utf8Form, "User-Agent: " + TridentAgent};
        QTest::newRow("EUC-KR form")
            << "euckr-form" << QByteArray("POST") << QByteArray("k=v")
            << QList<QByteArray>{"Content-Type: application/x-www-form-urlencoded; charset=EUC-KR",
                                 "User-Agent: " + MsieAgent};
        // An empty referer must leave the header out rather than send it without a value, while an
        // empty agent falls back to the default one.
        QTest::newRow("multipart, defaults")
            << "multipart" << QByteArray("POST") << QByteArray()
            << QList<QByteArray>{"User-Agent: " + MsieAgent, "!Referer", "Accept-Language: ko",
                                 "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                                 "application/x-shockwave-flash, */*"};
        QTest::newRow("multipart, referer and agent")
            << "multipart-custom" << QByteArray("POST") << QByteArray()
            << QList<QByteArray>{"User-Agent: Agent/1.0",
                                 "Referer: http://127.0.0.1/" + codepage::toLocal8Bit("업로드")};
        QTest::newRow("post keeps the caller's request")
            << "post" << QByteArray("POST") << QByteArray("raw body")
            << QList<QByteArray>{"Content-Type: application/octet-stream", "X-Caller: kept"};
    }

    void wireForm()
    {
        QFETCH(QString, helper);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, headers);
        server.route("*", "/wire", fakehttp::Reply::text("ok"));

        // The helper returns only after its reply has ended, so the request is already recorded
        // when it is looked up below.
        QCOMPARE(send(helper, &manager, QUrl(server.url("/wire"))), QStringLiteral("ok"));
        QCOMPARE(server.requestCount(), 1);
        const fakehttp::Request request = server.lastRequest();
        QCOMPARE(request.method, method);
        if (!body.isEmpty())
            QCOMPARE(request.body, body);
        for (const QByteArray &header : headers) {
            if (header.startsWith('!')) {
                QVERIFY2(!request.hasHeader(header.mid(1)), header.constData());
            } else {
                const int colon = header.indexOf(": ");
                QCOMPARE(request.header(header.left(colon)), header.mid(colon + 2));
            }
        }
        if (helper.startsWith("multipart")) {
            QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
            const auto parts = request.multipartParts();
            // This check has to precede parts[0]: it returns on a mismatch, so an empty list is
            // not indexed.
            QCOMPARE(parts.size(), 1);
            QCOMPARE(parts[0].fileName, QByteArray("a.jpg"));
            QCOMPARE(parts[0].body, QByteArray("JPEGDATA"));
        }
    }

    // A value the user typed reaches a PHP-style form decoder exactly as
    // typed, whatever it holds.
    void rawFormValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // Many of these already look encoded or hold delimiters. "pw%41" sent as it stands would
        // arrive as "pwA", "a+b" as "a b", and "k=v&x=y" would add a field x.
        const QStringList values{"pass%20word", "pw%41", "할인 50%41", "50%25 off", "100%EB", "a+b",
                                 "a b", "&", "=", "#", ";", "?", "%", "%%41", "100%", "가나다",
                                 "k=v&x=y", "C:\\자료\\50% 할인.mp4", "<p>C++ & 50%2 = 본문</p>"};
        for (const QString &value : values)
            QTest::newRow(qPrintable(value)) << value;
    }

    void rawFormValuesRoundTrip()
    {
        QFETCH(QString, value);
        server.route("POST", "/form", fakehttp::Reply::text("ok"));
        QUrlQuery form;
        addRawFormValue(form, QStringLiteral("pw"), value);
        // The second field shows whether the first one leaks: an unescaped "&" or "#" in the value
        // would change the list of fields, which is compared whole and in order.
        addRawFormValue(form, QStringLiteral("next"), QStringLiteral("after"));
        httpPostForm(&manager, QUrl(server.url("/form")), form);
        QCOMPARE(server.lastRequest().formFields(),
                 (fakehttp::FieldList{{"pw", value}, {"next", "after"}}));
    }

    // The bytes that carry a form value: a raw value is encoded once; a value
    // that its caller has percent-encoded on purpose goes out unchanged, so
    // the server decodes it once back to the text.
    void formValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("preEncoded");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("received");

        QTest::newRow("plus") << "a+b" << false << QByteArray("pw=a%2Bb") << "a+b";
        QTest::newRow("blank") << "a b" << false << QByteArray("pw=a%20b") << "a b";
        QTest::newRow("Korean") << "가" << false << QByteArray("pw=%EA%B0%80") << "가";
        // The percent sign itself is escaped, giving %252B, and one decoding brings back the typed
        // "%2B". The pre-encoded row below starts from the same value, sends it unchanged and
        // arrives as "+".
        QTest::newRow("encoded-looking plus") << "%2B" << false << QByteArray("pw=%252B") << "%2B";
        QTest::newRow("encoded-looking blank") << "x%20y" << false << QByteArray("pw=x%2520y") << "x%20y";
        QTest::newRow("ampersand") << "a&b" << false << QByteArray("pw=a%26b") << "a&b";
        QTest::newRow("pre-encoded plus") << "%2B" << true << QByteArray("pw=%2B") << "+";
        QTest::newRow("pre-encoded blank") << "x%20y" << true << QByteArray("pw=x%20y") << "x y";
        // The title holds a blank, a percent sign and a plus, so its tail "50% + 1" becomes
        // "50%25%20%2B%201". Encoding that a second time would turn each "%" into "%25" and the
        // server would show the escapes.
        const QString title = QStringLiteral("제목 50% + 1");
        QTest::newRow("pre-encoded title")
            << QString::fromLatin1(QUrl::toPercentEncoding(title)) << true
            << QByteArray("pw=") + QUrl::toPercentEncoding(title) << title;
    }

    void formValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, preEncoded);
        QFETCH(QByteArray, wire);
        QFETCH(QString, received);
        server.route("POST", "/form", fakehttp::Reply::text("ok"));
        QUrlQuery form;
        // addQueryItem takes the value as already encoded, whereas addRawFormValue escapes it
        // first. Choosing the wrong one encodes twice or not at all.
        if (preEncoded)
            form.addQueryItem(QStringLiteral("pw"), value);
        else
            addRawFormValue(form, QStringLiteral("pw"), value);

        // The encoder is checked on its own before the request, so a failure here lies in the
        // encoding and one at the body check below lies in the sending.
        QCOMPARE(encodeFormBody(form), wire);
        httpPostForm(&manager, QUrl(server.url("/form")), form);
        const fakehttp::Request request = server.lastRequest();
        QCOMPARE(request.body, wire);
        QCOMPARE(request.formValue(QStringLiteral("pw")), received);
    }

    void eucKrFormReachesTheServer()
    {
        server.route("POST", "/euckr", fakehttp::Reply::text("ok"));
        const QString text = QStringLiteral("영화 a+b&c");
        // The helper posts the string as a finished body, so only the value is encoded; escaping
        // the whole string would lose the "=". The "+" and "&" in the text would otherwise turn
        // into a blank and a field break.
        httpPostEucKrForm(&manager, QUrl(server.url("/euckr")),
                          QStringLiteral("title=") + toEucKrForm(text));
        // The codec is passed explicitly because the default decoding, used for the Korean values
        // in the other form tests, is UTF-8.
        QTextCodec *eucKr = QTextCodec::codecForName("EUC-KR");
        QCOMPARE(server.lastRequest().formValue(QStringLiteral("title"), eucKr), text);
    }

    void percentEncoding_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("blank") << QByteArray("a b") << QByteArray("a%20b");
        // Bytes from 0x80 up are negative where char is signed and must still give two hex digits.
        // The digits are lower case here, unlike the upper-case escapes that encodeFormBody
        // produces.
        QTest::newRow("EUC-KR bytes") << QByteArray("\xb0\xa1") << QByteArray("%b0%a1");
        QTest::newRow("kept characters") << QByteArray("Az09@./\\-_:") << QByteArray("Az09@./\\-_:");
        QTest::newRow("form delimiters") << QByteArray("+&=%?") << QByteArray("%2b%26%3d%25%3f");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }

    void percentEncoding()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        char *encoded = percentEncode(input.constData());
        // The result must not be null even for the empty row, which expects an empty string; null
        // is kept for null input. The buffer belongs to the caller, so it is copied before
        // std::free releases it.
        QVERIFY(encoded);
        const QByteArray result(encoded);
        std::free(encoded);
        QCOMPARE(result, expected);
    }

    void percentEncodingOfNothing()
    {
        // The cast gives both arguments the same type, which QCOMPARE needs; a bare nullptr would
        // not match char *.
        QCOMPARE(percentEncode(nullptr), static_cast<char *>(nullptr));
        QCOMPARE(toEucKrForm(QStringLiteral("가 A")), QStringLiteral("%b0%a1%20A"));
        QCOMPARE(toEucKrForm(QString()), QString());
    }

    void replyDecoding_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<bool>("local8Bit");
        // "euckr-form" belongs here because only its request is in EUC-KR; the reply is still read
        // as UTF-8.
        const QStringList utf8{"get", "form", "euckr-form", "multipart", "post"};
        for (const QString &helper : utf8)
            QTest::newRow(qPrintable(helper)) << helper << false;
        QTest::newRow("form-local8bit") << "form-local8bit" << true;
        QTest::newRow("multipart-local8bit") << "multipart-local8bit" << true;
    }

    void replyDecoding()
    {
        QFETCH(QString, helper);
        QFETCH(bool, local8Bit);
        // The first syllable, 똠, exists in code page 949 but not among the precomposed syllables
        // of plain EUC-KR, so the local 8-bit rows also show that the wider table is used.
        const QString text = QStringLiteral("{\"message\":\"똠방각하 등록 완료\"}");
        const QByteArray bytes = local8Bit ? codepage::toLocal8Bit(text) : text.toUtf8();
        server.route("*", "/reply", fakehttp::Reply::text(bytes, 200, "application/json"));
        QCOMPARE(send(helper, &manager, QUrl(server.url("/reply"))), text);
    }

    void failuresGiveWhatArrived()
    {
        // An HTTP error status does not discard the body: the caller gets the server's text just
        // as it would with status 200.
        server.route("POST", "/error", fakehttp::Reply::text("{\"status\":\"500\"}", 500));
        QCOMPARE(httpPostForm(&manager, QUrl(server.url("/error")), QUrlQuery()),
                 QStringLiteral("{\"status\":\"500\"}"));

        // Starting and stopping a server yields an address where nothing listens any more. The URL
        // is taken while the server still runs. The refused connection gives an empty string.
        fakehttp::Server closed;
        QVERIFY(closed.start());
        const QUrl refused(closed.url("/x"));
        closed.stop();
        QCOMPARE(httpGet(&manager, refused), QString());
    }

    // A request started from a nested loop on the same manager finishes
    // first; the outer wait must go on until its own reply has ended.
    void nestedRequestDoesNotEndTheOuterWait()
    {
        fakehttp::Reply slow = fakehttp::Reply::text("outer");
        // The timer fires at 50 ms, inside the event loop in which httpGet waits, and the inner
        // request ends long before 600 ms. An outer wait that ended on any finished reply would
        // return without "outer".
        slow.delayMs = 600;
        server.route("GET", "/slow", slow);
        server.route("POST", "/fast", fakehttp::Reply::text("inner"));

        QString inner;
        // Capturing locals by reference works because the timer fires while httpGet below is still
        // waiting, before this function can return.
        QTimer::singleShot(50, [&] {
            inner = httpPostForm(&manager, QUrl(server.url("/fast")), QUrlQuery());
        });
        QCOMPARE(httpGet(&manager, QUrl(server.url("/slow"))), QStringLiteral("outer"));
        QCOMPARE(inner, QStringLiteral("inner"));
    }

    void stalledRequestsEndByTheTimeLimit_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::newRow("no answer") << false;
        QTest::newRow("body cut short") << true;
    }

    void stalledRequestsEndByTheTimeLimit()
    {
        QFETCH(bool, partial);
        fakehttp::Reply stalled = fakehttp::Reply::text("partial");
        // 100000 bytes are announced but only the 7 of "partial" are sent, so the reply stays
        // unfinished until the time limit ends it.
        if (partial)
            stalled.declaredLength = 100000;
        else
            stalled.neverAnswer = true;
        server.route("*", "/stall", stalled);
        setHttpTransferTimeoutMs(400);

        QElapsedTimer clock;
        clock.start();
        const QString text = httpPostForm(&manager, QUrl(server.url("/stall")), QUrlQuery());
        // Far above the 400 ms limit to allow for a slow machine, yet far below the default 30
        // seconds, so passing shows that the short limit was applied.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // What came in before the time limit is kept, unlike a reply that exceeds the size bound,
        // which gives nothing.
        QCOMPARE(text, partial ? QStringLiteral("partial") : QString());
    }

    // A reply longer than the bound breaks the request off and gives nothing
    // (a cut reply could still read as a whole one), whichever helper reads
    // it and however the body is framed. The server is throttled, so that a
    // helper without the bound cannot run away before the watchdog stops it.
    void endlessRepliesAreBrokenOffAtTheBound_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("declaredLength");
        // The qint64 casts matter: Qt Test checks that each value has exactly the type of its
        // column. A declared length of -1 means that none is announced.
        for (const char *helper : {"get", "form", "form-local8bit", "euckr-form", "multipart", "post"})
            QTest::addRow("%s, chunked", helper) << helper << true << qint64(-1);
        QTest::newRow("form, ended by close") << "form" << false << qint64(-1);
        QTest::newRow("form, 1.5 GiB announced") << "form" << false << qint64(1536) * 1024 * 1024;
    }

    void endlessRepliesAreBrokenOffAtTheBound()
    {
        QFETCH(QString, helper);
        QFETCH(bool, chunked);
        QFETCH(qint64, declaredLength);
        ImplementationConfig::instance().setValue(QStringLiteral("network/max_reply_bytes"), QStringLiteral("65536"));
        // The body opens with a complete JSON object reporting success, so a helper that returned
        // the cut text would hand its caller a believable answer.
        fakehttp::Reply endless = fakehttp::Reply::json("{\"status\":\"200\",\"nickname\":\"n\"}");
        endless.endlessBody = true;
        endless.chunked = chunked;
        endless.declaredLength = declaredLength;
        // At 4 MiB/s the 64 KiB bound is reached after about 16 ms, while a helper without it
        // takes in some 12 MiB before the watchdog fires at 3 seconds.
        endless.bytesPerSecond = 4 * 1024 * 1024;
        server.route("*", "/endless", endless);

        QTimer watchdog;
        watchdog.setSingleShot(true);
        // This runs in the event loop inside send(). The manager is the parent of its replies, so
        // findChildren reaches the one in progress, and abort() finishes it, which lets the helper
        // return.
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            for (QNetworkReply *reply : manager.findChildren<QNetworkReply *>())
                reply->abort();
        });
        watchdog.start(3000);
        QElapsedTimer clock;
        clock.start();
        // This must be set before the request. It also acts as a check, since Qt Test fails the
        // test if the announced warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("/endless broken off: longer than 65536 bytes"));
        const QString text = send(helper, &manager, QUrl(server.url("/endless")));
        // A single-shot timer is inactive once it has fired. This has to be read before stop(),
        // which would make it inactive in either case.
        const bool stoppedByWatchdog = !watchdog.isActive();
        watchdog.stop();
        restoreBound();
        QVERIFY2(!stoppedByWatchdog, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(text.size(), 0);
    }

    // At the shipped bound, an endless body at 64 MiB/s, faster than a
    // seller's line: the helper returns at once and memory stays near the
    // bound. (Sent faster than the GUI thread takes it in, over loopback,
    // Qt's network thread can hold more in flight before the break.)
    void endlessReplyAtTheDefaultBoundKeepsMemoryBounded()
    {
        // Also shows that earlier tests have put the setting back. 16 MiB is the 16777216 in the
        // warning expected below.
        QCOMPARE(ImplementationConfig::instance().maxReplyBytes(), qint64(16) * 1024 * 1024);
        fakehttp::Reply endless = fakehttp::Reply::json("{\"status\":\"200\"}");
        endless.endlessBody = true;
        endless.chunked = true;
        endless.bytesPerSecond = 64 * 1024 * 1024;
        // At 64 MiB/s this ends after 4 seconds, so even a helper without the bound returns, and
        // then fails the size check. With the bound, 16 MiB arrive in about a quarter of a second.
        endless.closeAfterBodyBytes = qint64(256) * 1024 * 1024; // what a helper without the bound would take in
        server.route("POST", "/endless", endless);

        // The kernel's peak value does not fall when memory is freed, so the difference counts
        // only growth beyond the highest point reached before this request.
        const qint64 peakBefore = peakMemoryKiB();
        QElapsedTimer clock;
        clock.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken off: longer than 16777216 bytes"));
        const QString text = httpPostForm(&manager, QUrl(server.url("/endless")), QUrlQuery());
        const qint64 grownKiB = peakMemoryKiB() - peakBefore;
        QCOMPARE(text.size(), 0);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(grownKiB < 96 * 1024, qPrintable(QString::number(grownKiB))); // room for allocator overhead
    }

    // An unset or broken setting keeps the shipped bound.
    void boundSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("bound");
        // The only usable value among the rows. Zero does not mean "no limit", and "16M" is not
        // read as 16; both fall back to 16 * 1024 * 1024 = 16777216.
        QTest::newRow("set") << "1048576" << qint64(1048576);
        QTest::newRow("zero") << "0" << qint64(16777216);
        QTest::newRow("negative") << "-5" << qint64(16777216);
        QTest::newRow("not a number") << "16M" << qint64(16777216);
    }

    void boundSetting()
    {
        QFETCH(QString, value);
        QFETCH(qint64, bound);
        ImplementationConfig::instance().setValue(QStringLiteral("network/max_reply_bytes"), value);
        // Read into a local so that the shipped bound is back in place before the comparison,
        // which may leave the function.
        const qint64 read = ImplementationConfig::instance().maxReplyBytes();
        restoreBound();
        QCOMPARE(read, bound);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc output is included after
// it because a Q_OBJECT class defined in a .cpp has its meta-object code compiled there.
QTEST_GUILESS_MAIN(HttpHelpersTest)
#include "tst_httphelpers.moc"
