// The multipart socket upload and its reply reader, against the fake server
// and against raw bytes on a socket pair.

#include "EditorImageUpload.h"
#include "HashOrderedMap.h"
#include "HttpReciever.h"
#include "HttpUpload.h"
#include "LibraryConfig.h"

#include "BlockingSocket.h"
#include "FakeHttpServer.h"
#include "NetworkTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace capture;

namespace {

constexpr const char *kUploadPath = "/editor/insert_imageNew.php";

// Takes everything after "boundary=", nine characters, up to the end of the header, so the
// boundary has to be the last parameter and unquoted. Gives an empty array when there is none.
QByteArray boundaryOf(const fakehttp::Request &request)
{
    const QByteArray type = request.header("Content-Type");
    const int at = type.indexOf("boundary=");
    return at < 0 ? QByteArray() : type.mid(at + 9);
}

// The line break after the value belongs to the delimiter that follows, not to the value, so a
// parser hands the value back without it.
QByteArray fieldPart(const QByteArray &boundary, const QByteArray &name, const QByteArray &value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// The file name is the whole path as the caller gave it, and the content type is the same for
// every suffix; the image type travels in a field of its own.
QByteArray filePart(const QByteArray &boundary, const QByteArray &name, const QByteArray &path,
                    const QByteArray &content)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + path +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

// Reads raw reply bytes through the reader, the sending end closed after them.
struct ReadResult {
    // The order of the members must match the list returned by readRaw. Four of them are strings,
    // so two swapped ones would still compile and only mix up the results.
    std::string body, version, code, reason;
    std::map<std::string, std::string> headers;
    bool overflowed = false;
    bool complete = false;
};

// Drives the reader without a server: one end of a socket pair plays the server and sends exactly
// the given bytes, and the reader takes them from the other end. This allows broken replies that a
// proper server would not send.
ReadResult readRaw(const QByteArray &raw)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return {};
    // Sends from a thread of its own, because a reply larger than the socket buffer blocks the
    // sender until the reader has taken some of it.
    std::thread writer([&] {
        for (qsizetype at = 0; at < raw.size();) {
            // A single call may accept only part of the data, so the loop moves on by the number
            // of bytes really sent.
            const ssize_t sent = ::send(ends[1], raw.constData() + at, size_t(raw.size() - at), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            at += sent;
        }
        ::close(ends[1]);
    });
    platform::BlockingSocket socket(ends[0]);
    // Keeps a reader that waits for more bytes than were sent from hanging the test.
    socket.setIoTimeout(std::chrono::milliseconds(5000));
    auto reader = std::make_unique<CHttpReciever>();
    reader->SetSocket(&socket);
    reader->ReadResponse();
    // The thread uses raw and ends by reference, and destroying a thread that was not joined would
    // end the program, so it is joined before returning.
    writer.join();
    return {reader->Body(), reader->Version(), reader->StatusCode(), reader->Reason(), reader->Headers(),
            reader->Overflowed(), reader->Complete()};
}

} // namespace

// Three layers are tested: UploadEditorImage as a whole, with its host taken from the library
// settings; CHttpUpload and the socket on their own; and the reply reader through readRaw. Server
// and folder are shared, so init resets the server and the settings before each test.
class CaptureUploadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void hexToInt_data();
    void hexToInt();
    void mapOrderFollowsBuckets();
    void boundaryShape();
    void hostLineCarriesPort();

    void editorImageBodyIsByteExact();
    void imageTypeBySuffix_data();
    void imageTypeBySuffix();
    void unreadableFileIsSentEmpty();
    void namedPipeIsSentEmptyWithoutWaiting();
    void namesThatBreakHeadersAreRefused_data();
    void namesThatBreakHeadersAreRefused();
    void deadServerIsGivenUp();
    void refusedConnectionGivesEmptyReply();
    void hostNameIsResolved();
    void userTextReachesServerAsIs();

    void sendToClosedPeerFailsQuietly();
    void passedDeadlineEndsSendAndReceive();
    void readerCases_data();
    void readerCases();
    void readerBoundsLongLines();
    void readerBoundsBody();

private:
    fakehttp::Server m_server;
    QTemporaryDir m_dir;
};

void CaptureUploadTest::initTestCase()
{
    // Started once for all tests; init asks it for its origin, so it must be listening before the
    // first test.
    QVERIFY(m_server.start());
}

// Runs before each test function and also before each row of a data table, so a request count
// starts at zero in every row.
void CaptureUploadTest::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    LibraryConfig::instance().load(std::string());
    // Points the upload at the fake server. Tests that need another host or shorter waits change
    // the settings after this, and the next init sets both values again.
    LibraryConfig::instance().set("hosts/morlith_image", m_server.origin().toStdString());
    LibraryConfig::instance().set("capture/transfer_timeout_ms", "3000");
}

void CaptureUploadTest::hexToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "5" << 5;
    // 1 times 16 plus 10 gives 26.
    QTest::newRow("upper") << "1A" << 26;
    QTest::newRow("lower") << "ff" << 255;
    // Gives the same 0 as a real zero, so HexToInt alone cannot tell a last chunk from a line
    // without digits.
    QTest::newRow("letters only") << "xyz" << 0;
    // The semicolon is counted as a digit of value 0: 1 times 16 plus 0 is 16. Text after a chunk
    // size therefore has to be cut off before the call.
    QTest::newRow("other characters count as zero digits") << "1;" << 16;
    QTest::newRow("largest int") << "7FFFFFFF" << 0x7FFFFFFF;
    // One more than the largest int. Overflow is reported as -1, which cannot be mistaken for a
    // size.
    QTest::newRow("overflow") << "80000000" << -1;
    QTest::newRow("far overflow") << "FFFFFFFFFFFFFFFFFF" << -1;
    QTest::newRow("empty") << "" << 0;
}

void CaptureUploadTest::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(HexToInt(text.toStdString()), value);
}

void CaptureUploadTest::mapOrderFollowsBuckets()
{
    // The fields of the editor-image upload come out "act" first.
    HashOrderedMap fields;
    // Added before "act" on purpose, so the order checked below cannot be the order of insertion.
    fields.set("image_type", "images/jpg");
    fields.set("act", "ok");
    const auto order = fields.inOrder();
    QCOMPARE(order.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(order[0].first), QString("act"));
    QVERIFY(HashOrderedMap::bucketOf("act") < HashOrderedMap::bucketOf("image_type"));

    // Within one bucket the newest name comes first; a name added again keeps
    // its place and takes the new value.
    std::vector<std::string> sameBucket;
    // Finds two names of one bucket by trial, so the test needs no fixed pair: "n0" is taken
    // first, then the numbers go up until another name lands in its bucket.
    for (int i = 0; sameBucket.size() < 2; ++i) {
        const std::string name = "n" + std::to_string(i);
        if (sameBucket.empty() || HashOrderedMap::bucketOf(name) == HashOrderedMap::bucketOf(sameBucket[0]))
            sameBucket.push_back(name);
    }
    HashOrderedMap map;
    map.set(sameBucket[0], "1");
    map.set(sameBucket[1], "2");
    // Changes the value of the older name only; were it moved to the front as a new entry, the two
    // checks below would fail.
    map.set(sameBucket[0], "3");
    const auto entries = map.inOrder();
    QCOMPARE(entries[0], HashOrderedMap::Entry(sameBucket[1], "2"));
    QCOMPARE(entries[1], HashOrderedMap::Entry(sameBucket[0], "3"));

    // The hash takes every (length / 10 + 1)-th byte: only the
    // even positions count (19 bytes: every second one).
    QCOMPARE(HashOrderedMap::hashOf("aXbXcXdXeXfXgXhXiXj"), HashOrderedMap::hashOf("aYbYcYdYeYfYgYhYiYj"));
    // Two bytes give a step of 2 / 10 + 1 = 1, so both count, and their order matters.
    QVERIFY(HashOrderedMap::hashOf("ab") != HashOrderedMap::hashOf("ba"));
    // With no bytes to take in, the hash stays at its start value.
    QCOMPARE(HashOrderedMap::hashOf(""), 2166136261u);
}

void CaptureUploadTest::boundaryShape()
{
    // Repeated because parts of the boundary may differ from call to call. The fixed shape is 27
    // dashes, eight characters, "00" and four more, 41 in all.
    for (int i = 0; i < 20; ++i) {
        const std::string boundary = MakeBoundary();
        QCOMPARE(boundary.size(), std::size_t(41));
        QCOMPARE(QByteArray::fromStdString(boundary.substr(0, 27)), QByteArray(27, '-'));
        QCOMPARE(QByteArray::fromStdString(boundary.substr(35, 2)), QByteArray("00"));
    }
}

void CaptureUploadTest::hostLineCarriesPort()
{
    CHttpUpload upload;
    upload.SetHost("image.example");
    upload.SetPath("/p");
    // Nothing is sent here; the head is only built as text. Until a port is set, the Host line
    // holds the bare name.
    QVERIFY(upload.RequestHead("B", 1).find("\r\nHost: image.example\r\n") != std::string::npos);
    upload.SetPort(8080);
    upload.SetCookie("a=b");
    const std::string head = upload.RequestHead("B", 1);
    QVERIFY(head.find("\r\nHost: image.example:8080\r\n") != std::string::npos);
    // The cookie line is followed by the empty line, so it is the last header of the head.
    QVERIFY(head.find("\r\nCookie: a=b\r\n\r\n") != std::string::npos);
}

void CaptureUploadTest::editorImageBodyIsByteExact()
{
    QByteArray content(1000, Qt::Uninitialized);
    // Steps of 7 run through all 256 byte values, zero, carriage return and line feed among them,
    // so treating the content as text would change the body.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    const QString image = m_dir.filePath("a.jpg");
    QVERIFY(writeFile(image, content));
    fakehttp::Reply chunked = chunkedText("u^f.jpg||^1920x1080x640x360");
    // Splits the reply into pieces of three bytes, so the reader has to join many chunks.
    chunked.chunkSize = 3;
    m_server.route("POST", kUploadPath, chunked);

    // The "||" of the reply is missing from the result. The reader keeps it in its body, as the
    // row "chunks" shows, so UploadEditorImage takes it out afterwards.
    QCOMPARE(QString::fromStdString(UploadEditorImage(image.toStdString())), QString("u^f.jpg^1920x1080x640x360"));
    QCOMPARE(m_server.requestCount(), 1);
    const fakehttp::Request request = m_server.lastRequest();
    // Read back from the request, since the test cannot know beforehand which boundary the upload
    // makes.
    const QByteArray boundary = boundaryOf(request);
    QCOMPARE(boundary.size(), 41);

    const QByteArray path = QFile::encodeName(image);
    // "act" stands before "image_type" because of the bucket order checked in
    // mapOrderFollowsBuckets. The file comes after the fields, and the closing delimiter has two
    // more dashes.
    const QByteArray expected = fieldPart(boundary, "act", "ok") + fieldPart(boundary, "image_type", "images/jpg") +
                                filePart(boundary, "AttachFile", path, content) + "--" + boundary + "--\r\n";
    QCOMPARE(request.body, expected);
    // The announced length covers the whole body, closing delimiter included; a smaller one would
    // make the server stop early, a larger one would leave it waiting.
    QCOMPARE(request.header("Content-Length").toLongLong(), qint64(expected.size()));

    QCOMPARE(request.target, QByteArray(kUploadPath));
    QList<QByteArray> names;
    for (const auto &header : request.headers)
        names << header.first;
    // Compares names and order together, so a header that is added, dropped or moved fails here.
    QCOMPARE(names, (QList<QByteArray>{"Accept", "Accept-Language", "Content-Type", "User-Agent", "Host",
                                       "Content-Length", "Connection", "Cache-Control"}));
    QCOMPARE(request.header("Host"), "127.0.0.1:" + QByteArray::number(m_server.port()));
    QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
}

// The type is "images/" and the suffix in lower case, for the four suffixes listed. Others give an
// empty type, which means the file is not uploaded.
void CaptureUploadTest::imageTypeBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("upper case jpg") << "photo.JPG" << "images/jpg";
    QTest::newRow("jpeg") << "photo.jpeg" << "images/jpeg";
    QTest::newRow("png") << "photo.Png" << "images/png";
    QTest::newRow("gif") << "photo.gif" << "images/gif";
    QTest::newRow("bmp") << "photo.bmp" << "";
    QTest::newRow("no suffix") << "photo" << "";
}

void CaptureUploadTest::imageTypeBySuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, "x"));
    // The body is written out as a lone last chunk, because the reader decodes chunks whether or
    // not the headers announce them.
    m_server.route("POST", kUploadPath, fakehttp::Reply::text("0\r\n\r\n"));
    QCOMPARE(QString::fromStdString(EditorImageType(path.toStdString())), type);
    UploadEditorImage(path.toStdString());
    // A file without a known type must not reach the server at all, so the request count is
    // checked and not just the reply.
    QCOMPARE(m_server.requestCount(), type.isEmpty() ? 0 : 1);
    // Part 1 is "image_type", as "act" goes out first. value() gives an empty part instead of
    // failing when there are too few.
    if (!type.isEmpty())
        QCOMPARE(m_server.lastRequest().multipartParts().value(1).body, type.toUtf8());
}

// The type depends on the name alone, so a missing file passes that check. The request then goes
// out in its usual form with an empty file part, and the server's reply is returned as for a real
// file.
void CaptureUploadTest::unreadableFileIsSentEmpty()
{
    const QString missing = m_dir.filePath("missing.png");
    m_server.route("POST", kUploadPath, chunkedText("ok"));
    QCOMPARE(QString::fromStdString(UploadEditorImage(missing.toStdString())), QString("ok"));
    const fakehttp::Request request = m_server.lastRequest();
    const QByteArray boundary = boundaryOf(request);
    QCOMPARE(request.body, fieldPart(boundary, "act", "ok") + fieldPart(boundary, "image_type", "images/png") +
                               filePart(boundary, "AttachFile", QFile::encodeName(missing), QByteArray()) + "--" +
                               boundary + "--\r\n");
}

void CaptureUploadTest::namedPipeIsSentEmptyWithoutWaiting()
{
    const QString pipe = m_dir.filePath("pipe.jpg");
    // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody
    // does here.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    m_server.route("POST", kUploadPath, chunkedText("ok"));
    // Runs on another thread so that this one can notice when the upload is stuck.
    auto upload = std::async(std::launch::async, [&] { return UploadEditorImage(pipe.toStdString()); });
    const bool finished = upload.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished) {
        // Release an upload stuck opening the pipe, so the test can end.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    const std::string reply = upload.get();
    // Removed before the checks, because a failed check leaves the function at once and would skip
    // the cleanup.
    QFile::remove(pipe);
    QVERIFY2(finished, "opening a named pipe waited for a writer");
    QCOMPARE(QString::fromStdString(reply), QString("ok"));
    QCOMPARE(m_server.lastRequest().multipartParts().value(2).body, QByteArray());
}

// These characters are legal in a Linux file name but not inside the quoted file name of a part
// header: a quote would end the name early, and a line break would start a new header line.
void CaptureUploadTest::namesThatBreakHeadersAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("double quote") << "a\"b.jpg";
    QTest::newRow("line feed") << "a\nContent-Type: x.jpg";
    QTest::newRow("carriage return") << "a\rb.jpg";
}

void CaptureUploadTest::namesThatBreakHeadersAreRefused()
{
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, "x"));
    // This route would answer with "x", so an empty result together with no request shows that the
    // upload was refused before sending.
    m_server.route("POST", kUploadPath, fakehttp::Reply::text("1\r\nx\r\n0\r\n\r\n"));
    QCOMPARE(UploadEditorImage(path.toStdString()), std::string());
    QCOMPARE(m_server.requestCount(), 0);
    QFile::remove(path);
}

void CaptureUploadTest::deadServerIsGivenUp()
{
    // Both limits lie far below the 3000 ms allowed further down, so a slow machine does not fail
    // the test while a missing limit does.
    LibraryConfig::instance().set("capture/connect_timeout_ms", "500");
    LibraryConfig::instance().set("capture/transfer_timeout_ms", "400");
    const QString image = m_dir.filePath("dead.jpg");
    QVERIFY(writeFile(image, "x"));
    fakehttp::Reply never;
    never.neverAnswer = true;
    m_server.route("POST", kUploadPath, never);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(UploadEditorImage(image.toStdString()), std::string());
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));

    // A server that trickles its reply is bounded by the whole exchange too.
    fakehttp::Reply slow = fakehttp::Reply::text(QByteArray(4000, '0'));
    // At this pace 4000 bytes take 40 seconds, yet no single wait is long. A limit on each wait
    // would never strike; only one on the whole exchange ends it.
    slow.bytesPerSecond = 100;
    m_server.route("POST", kUploadPath, slow);
    timer.restart();
    // The reply is cut off at some point, so only the time is checked and not the text.
    UploadEditorImage(image.toStdString());
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void CaptureUploadTest::refusedConnectionGivesEmptyReply()
{
    // Started only to get a port that was free, then stopped, so that nobody is listening there.
    // The origin has to be read before the stop.
    fakehttp::Server closed;
    QVERIFY(closed.start());
    const QString origin = closed.origin();
    closed.stop();
    LibraryConfig::instance().set("hosts/morlith_image", origin.toStdString());
    const QString image = m_dir.filePath("refused.gif");
    QVERIFY(writeFile(image, "x"));
    QCOMPARE(UploadEditorImage(image.toStdString()), std::string());

    // An image host that is not plain HTTP is not spoken to over the socket.
    LibraryConfig::instance().set("hosts/morlith_image", "https://127.0.0.1:" + std::to_string(m_server.port()));
    QCOMPARE(UploadEditorImage(image.toStdString()), std::string());
    QCOMPARE(m_server.requestCount(), 0);
}

void CaptureUploadTest::hostNameIsResolved()
{
    LibraryConfig::instance().set("hosts/morlith_image", "http://localhost:" + std::to_string(m_server.port()));
    const QString image = m_dir.filePath("named.jpg");
    QVERIFY(writeFile(image, "x"));
    m_server.route("POST", kUploadPath, fakehttp::Reply::text("2\r\nok\r\n0\r\n\r\n"));
    QCOMPARE(UploadEditorImage(image.toStdString()), std::string("ok"));
    // The Host line keeps the name from the settings, not the address it was resolved to.
    QCOMPARE(m_server.lastRequest().header("Host"), "localhost:" + QByteArray::number(m_server.port()));
}

void CaptureUploadTest::userTextReachesServerAsIs()
{
    // Field values and file names go into the body byte for byte.
    m_server.route("POST", "/form", chunkedText("done"));
    // Blank, percent sign, plus, ampersand and equals sign are what form encoding would rewrite,
    // so they show whether the name was encoded on the way.
    const QString image = m_dir.filePath("사진 100%+&=.jpg");
    QVERIFY(writeFile(image, "JPEG"));
    CHttpUpload upload;
    upload.SetHost("127.0.0.1");
    upload.SetPort(m_server.port());
    upload.SetPath("/form");
    upload.SetSendHeaders(true);
    // A line break inside a value is allowed, since a part ends only at the next boundary.
    upload.AddField("memo", "50% + 1 & a=b 한글\r\nline");
    upload.AddFile("AttachFile", image.toStdString());
    QCOMPARE(upload.Send(), 1);
    QCOMPARE(QString::fromStdString(upload.Reciever().Body()), QString("done"));
    const QList<fakehttp::MultipartPart> parts = m_server.lastRequest().multipartParts();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(QString::fromUtf8(parts[0].body), QString("50% + 1 & a=b 한글\r\nline"));
    QCOMPARE(QFile::decodeName(parts[1].fileName), image);
    QCOMPARE(parts[1].body, QByteArray("JPEG"));
}

void CaptureUploadTest::sendToClosedPeerFailsQuietly()
{
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ::close(ends[1]);
    platform::BlockingSocket socket(ends[0]);
    // One mebibyte, handed over when the other end is already closed. The failure must come back
    // as false with an error text.
    const std::string data(1 << 20, 'x');
    QVERIFY(!socket.sendAll(data));
    QVERIFY(!socket.lastError().empty());
}

void CaptureUploadTest::passedDeadlineEndsSendAndReceive()
{
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Five bytes are waiting before the socket object is made, so a receive without a deadline
    // would succeed at once.
    QCOMPARE(::send(ends[1], "ready", 5, 0), ssize_t(5));
    platform::BlockingSocket socket(ends[0]);
    // Already one millisecond in the past, so both calls below must give up without touching the
    // socket's data.
    socket.setDeadline(platform::BlockingSocket::Clock::now() - std::chrono::milliseconds(1));
    char buffer[16];
    // Data waiting or room to send make no wait, yet the deadline still holds.
    QCOMPARE(socket.receive(buffer, sizeof buffer), -1L);
    QVERIFY(!socket.sendAll("x", 1));
    QCOMPARE(QString::fromStdString(socket.lastError()), QString("timed out"));
    ::close(ends[1]);
}

void CaptureUploadTest::readerCases_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<bool>("overflowed");
    QTest::addColumn<bool>("complete");
    // Announces neither a length nor chunks, yet the rows expect chunks to be decoded: the reader
    // takes each body as chunked.
    const QByteArray head = "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n";
    const QByteArray v11 = "HTTP/1.1", ok = "200", okReason = "OK";
    // "ab||c" has five characters, matching its size. A reply counts as complete once the chunk of
    // size 0 has been read.
    QTest::newRow("chunks") << head + "5\r\nab||c\r\n0\r\n\r\n" << QByteArray("ab||c") << v11 << ok << okReason
                            << false << true;
    QTest::newRow("hex size") << head + "1A\r\n" + QByteArray(26, 'z') + "\r\n0\r\n\r\n" << QByteArray(26, 'z')
                              << v11 << ok << okReason << false << true;
    // The size is 3. The extension must be cut off first, because HexToInt would count its
    // characters as further digits.
    QTest::newRow("size with an extension") << head + "3;name=x\r\nabc\r\n0\r\n\r\n" << QByteArray("abc") << v11
                                            << ok << okReason << false << true;
    // HexToInt gives 0 for such a line, but it must not pass for the last chunk, so the reply
    // stays incomplete.
    QTest::newRow("size without digits ends the body") << head + "xyz\r\nabc\r\n" << QByteArray() << v11 << ok
                                                       << okReason << false << false;
    // Hexadecimal 15 is 21, the number of bytes that follow. A reader that skipped the sign would
    // return them as the body.
    QTest::newRow("negative size") << head + "-15\r\n" + QByteArray(21, 'n') + "\r\n0\r\n\r\n" << QByteArray()
                                   << v11 << ok << okReason << false << false;
    // The line "0" is enough for a complete reply; the empty line that usually follows it may be
    // missing.
    QTest::newRow("two chunks across reads") << head + "3\r\nabc\r\n4\r\ndefg\r\n0\r\n" << QByteArray("abcdefg")
                                             << v11 << ok << okReason << false << true;
    // Nine bytes are announced and three arrive. What came is kept, and only the complete flag
    // tells that the rest is missing.
    QTest::newRow("closed inside a chunk") << head + "9\r\nabc" << QByteArray("abc") << v11 << ok << okReason
                                           << false << false;
    QTest::newRow("chunk of 0x1000 cut after 21 bytes") << head + "1000\r\n" + QByteArray(21, 'c')
                                                        << QByteArray(21, 'c') << v11 << ok << okReason << false
                                                        << false;
    // After three bytes a line end is due, but "def" follows. The reading ends there with "abc"
    // kept.
    QTest::newRow("chunk longer than its size") << head + "3\r\nabcdef\r\n0\r\n\r\n" << QByteArray("abc") << v11
                                                << ok << okReason << false << false;
    QTest::newRow("no last chunk") << head + "3\r\nabc\r\n" << QByteArray("abc") << v11 << ok << okReason << false
                                   << false;
    // Hexadecimal 100000000 is 2 to the power of 32, too large for an int, so the reply is marked
    // as overflowed and gives no body.
    QTest::newRow("overflowing size") << head + "100000000\r\nabc\r\n" << QByteArray() << v11 << ok << okReason
                                      << true << false;
    // Only the first two blanks separate; everything after the second belongs to the reason,
    // further blanks included.
    QTest::newRow("reason with blanks") << QByteArray("HTTP/1.0 404 Not Found Here\r\n\r\n0\r\n")
                                        << QByteArray() << QByteArray("HTTP/1.0") << QByteArray("404")
                                        << QByteArray("Not Found Here") << false << true;
    // With a single blank the code stays empty and the text behind the blank becomes the reason,
    // even when it looks like a code.
    QTest::newRow("one blank") << QByteArray("HTTP/1.0 404\r\n\r\n") << QByteArray() << QByteArray("HTTP/1.0")
                               << QByteArray() << QByteArray("404") << false << false;
    // Without a blank the whole line becomes the reason. No chunk follows either, so the reply is
    // not complete.
    QTest::newRow("no blank") << QByteArray("garbage\r\n\r\n") << QByteArray() << QByteArray() << QByteArray()
                              << QByteArray("garbage") << false << false;
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                             << false << false;
}

void CaptureUploadTest::readerCases()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, reason);
    QFETCH(bool, overflowed);
    QFETCH(bool, complete);
    // Each row gets a new socket pair and a new reader, so nothing is carried over from the row
    // before.
    const ReadResult result = readRaw(raw);
    QCOMPARE(QByteArray::fromStdString(result.body), body);
    QCOMPARE(QByteArray::fromStdString(result.version), version);
    QCOMPARE(QByteArray::fromStdString(result.code), code);
    QCOMPARE(QByteArray::fromStdString(result.reason), reason);
    QCOMPARE(result.overflowed, overflowed);
    QCOMPARE(result.complete, complete);
}

void CaptureUploadTest::readerBoundsLongLines()
{
    // Headers are parsed up to the empty line; a header line beyond the
    // bound ends the reading.
    const ReadResult headers = readRaw("HTTP/1.1 200 OK\r\nA:  b\r\nNoColon\r\n\r\n0\r\n");
    // The blanks after the colon are dropped from the value. A line without a colon is kept as a
    // name with an empty value.
    QCOMPARE(headers.headers.at("A"), std::string("b"));
    QCOMPARE(headers.headers.at("NoColon"), std::string());

    const QByteArray longLine(int(CHttpReciever::kMaxLineLength) + 10, 'h');
    const ReadResult result = readRaw("HTTP/1.1 200 OK\r\nX: " + longLine + "\r\n\r\n3\r\nabc\r\n0\r\n");
    QVERIFY(result.overflowed);
    // The rest of the reply is well formed, so an empty body shows that the reading stopped at the
    // long line.
    QVERIFY(result.body.empty());

    QByteArray manyHeaders = "HTTP/1.1 200 OK\r\n";
    // Counts up to and including the limit, so exactly one header line too many is sent.
    for (std::size_t i = 0; i <= CHttpReciever::kMaxHeaderCount; ++i)
        manyHeaders += "H" + QByteArray::number(qulonglong(i)) + ": v\r\n";
    QVERIFY(readRaw(manyHeaders + "\r\n3\r\nabc\r\n0\r\n").overflowed);

    // One name sent again and again counts as many header lines.
    QByteArray repeated = "HTTP/1.1 200 OK\r\n";
    // In the map all these lines fall on one name, so a limit on the size of the map would never
    // be reached; the lines themselves have to be counted.
    for (std::size_t i = 0; i <= CHttpReciever::kMaxHeaderCount; ++i)
        repeated += "Same: v\r\n";
    const ReadResult again = readRaw(repeated + "\r\n3\r\nabc\r\n0\r\n");
    QVERIFY(again.overflowed);
    QVERIFY(again.body.empty());
}

void CaptureUploadTest::readerBoundsBody()
{
    // One byte above the limit, written in base 16 because chunk sizes are hexadecimal.
    const QByteArray size = QByteArray::number(qulonglong(CHttpReciever::kMaxBodyBytes + 1), 16);
    // Only three bytes follow the huge size, so the refusal must rest on the announced size and
    // not on the bytes received.
    const ReadResult result = readRaw("HTTP/1.1 200 OK\r\n\r\n" + size + "\r\nabc\r\n0\r\n");
    QVERIFY(result.overflowed);
    QVERIFY(result.body.empty());
}

// Makes a main function with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(CaptureUploadTest)
#include "tst_capture_upload.moc"
