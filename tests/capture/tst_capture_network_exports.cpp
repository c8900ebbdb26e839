// The capture library's network exports as a caller sees them: a copy of the
// library, loaded at run time from a folder of its own with a config.ini
// that points the Morlith hosts at the fake server. Also the plain C caller.

#include "VideoFixtures.h"

#include "DeliverableNames.h"
#include "PelkinDll.h"

#include "FakeHttpServer.h"
#include "NetworkTestSupport.h"
#include "StandinRoutes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <dlfcn.h>

namespace {

// Calls the capture library's exported functions through dlsym pointers and checks the HTTP
// requests they send to a fake server. initTestCase starts the server, builds a folder with the
// libraries and a config.ini naming the server's origin, and only then loads the copy. Each test
// sets its routes, calls an export and reads the recorded requests, which init clears. The library
// stays loaded throughout and remembers probed videos by file number, so the tests use different
// numbers. One test runs a separate C program instead.
constexpr const char *kImagePath = "/editor/insert_imageNew.php";
constexpr const char *kInfoPath = "/rqdv/video_info.php";
constexpr const char *kReportPath = "/rqdv/capture.php";

} // namespace

class CaptureNetworkExportsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void imageUpload();
    void imageUploadBoundsTheReply();
    void imageUploadFailsOnAFailedReply_data();
    void imageUploadFailsOnAFailedReply();
    void videoInfo();
    void videoInfoWithDeadServerIsBounded();
    void morlithSnapshot();
    void plainCCallerMakesFullCapture();
    void standinSiteServesTheReports();

private:
    template <typename Function>
    Function resolve(const char *name)
    {
        // dlsym knows no types, so the pointer types of the members below must match the exports
        // exactly; a mismatch would compile and fail only when called. A missing name gives null,
        // which initTestCase checks.
        return reinterpret_cast<Function>(dlsym(m_library, name));
    }
    // Returns the bytes by value, so a constData() pointer taken from the result is valid only
    // within the same statement.
    QByteArray video(const char *name) { return QFile::encodeName(m_videos.path(name)); }

    VideoFixtures m_videos;
    fakehttp::Server m_server;
    QTemporaryDir m_folder;
    QTemporaryDir m_work;
    void *m_library = nullptr;
    bool (*m_imageUpload)(const char *, char *) = nullptr;
    int (*m_getVideoInfo)(int64_t, const char *, int64_t) = nullptr;
    void (*m_feedback)(int64_t) = nullptr;
    bool (*m_snapshot)(int64_t, int64_t, int, const char *) = nullptr;
};

void CaptureNetworkExportsTest::initTestCase()
{
    // The server has to run first because its origin is written into config.ini.
    QVERIFY(m_server.start());
    const QDir delivery(DELIVERY_DIR);
    for (const char *name : {deliverable::CaptureLibrary, "libcaptureimaging.so"})
        QVERIFY(QFile::copy(delivery.filePath(name), m_folder.filePath(name)));
    QFile config(m_folder.filePath("config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // One host is written plainly and the other in quotes with a trailing slash, so both forms
    // must lead to the same request paths. The 400 ms timeouts keep the test with a silent server
    // short.
    config.write("; written by the test\n[hosts]\nmorlith_image=" + m_server.origin().toUtf8() +
                 "\nmorlith_service=\"" + m_server.origin().toUtf8() +
                 "/\"\n[capture]\nconnect_timeout_ms=400\ntransfer_timeout_ms=400\n");
    // Closing flushes the file, so the settings are complete on disk before the library is loaded.
    config.close();

    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the library's symbols from being used for libraries loaded later.
    m_library = dlopen(QFile::encodeName(m_folder.filePath(deliverable::CaptureLibrary)).constData(),
                       RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    m_imageUpload = resolve<decltype(m_imageUpload)>("vktMorlithImageUpload");
    m_getVideoInfo = resolve<decltype(m_getVideoInfo)>("vktGetVideoInfoEx");
    m_feedback = resolve<decltype(m_feedback)>("vktVideoInfoFeedback");
    m_snapshot = resolve<decltype(m_snapshot)>("vktMorlithSnapshot");
    QVERIFY(m_imageUpload && m_getVideoInfo && m_feedback && m_snapshot);
}

void CaptureNetworkExportsTest::cleanupTestCase()
{
    // The handle is null if initTestCase failed before or during loading.
    if (m_library)
        dlclose(m_library);
}

void CaptureNetworkExportsTest::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void CaptureNetworkExportsTest::imageUpload()
{
    const QString image = m_work.filePath("사진.PNG");
    QVERIFY(writeFile(image, "\x89PNG"));
    m_server.route("POST", kImagePath, chunkedText("http://i/a.png||^a.png^1x1x1x1"));

    char reply[PELKIN_REPLY_SIZE];
    // The fill pattern shows later whether the export wrote to the buffer, and since it has no
    // zero byte, the comparison as a string also proves that the reply was terminated.
    std::memset(reply, 'r', sizeof reply);
    QVERIFY(m_imageUpload(QFile::encodeName(image).constData(), reply));
    // The server's "||" is removed from the text before it is copied out.
    QCOMPARE(QByteArray(reply), QByteArray("http://i/a.png^a.png^1x1x1x1"));
    // The second part of the form carries the type, in lower case although the file name ends in
    // .PNG.
    QCOMPARE(m_server.lastRequest().multipartParts().value(1).body, QByteArray("images/png"));

    // Nothing sent for another type; nothing copied for an empty reply.
    std::memset(reply, 'r', sizeof reply);
    QVERIFY(!m_imageUpload(QFile::encodeName(m_work.filePath("a.bmp")).constData(), reply));
    // The count is still 1 from the first upload, so the .bmp was refused before any request was
    // made.
    QCOMPARE(m_server.requestCount(), 1);
    // Without its "||" this reply is empty, which counts as failure and must leave the buffer as
    // it was, without even a terminator.
    m_server.route("POST", kImagePath, chunkedText("||"));
    QVERIFY(!m_imageUpload(QFile::encodeName(image).constData(), reply));
    QCOMPARE(QByteArray(reply, sizeof reply), QByteArray(sizeof reply, 'r'));
}

void CaptureNetworkExportsTest::imageUploadBoundsTheReply()
{
    const QString image = m_work.filePath("b.jpg");
    QVERIFY(writeFile(image, "\xFF\xD8"));
    // The 16 extra bytes lie beyond the size the export may use, so a write past the end is seen
    // in them.
    char reply[PELKIN_REPLY_SIZE + 16];
    std::memset(reply, 'r', sizeof reply);

    // The longest reply that fits: PELKIN_REPLY_SIZE - 1 characters and the terminating zero.
    m_server.route("POST", kImagePath, chunkedText(QByteArray(PELKIN_REPLY_SIZE - 1, 'a')));
    QVERIFY(m_imageUpload(QFile::encodeName(image).constData(), reply));
    QCOMPARE(qstrlen(reply), uint(PELKIN_REPLY_SIZE - 1));
    QCOMPARE(QByteArray(reply + PELKIN_REPLY_SIZE, 16), QByteArray(16, 'r'));

    std::memset(reply, 'r', sizeof reply);
    // One character more leaves no room for the terminator. The reply is refused whole, not cut
    // short, and nothing is written.
    m_server.route("POST", kImagePath, chunkedText(QByteArray(PELKIN_REPLY_SIZE, 'a')));
    QVERIFY(!m_imageUpload(QFile::encodeName(image).constData(), reply));
    QCOMPARE(QByteArray(reply, sizeof reply), QByteArray(sizeof reply, 'r'));
}

void CaptureNetworkExportsTest::imageUploadFailsOnAFailedReply_data()
{
    // The body as the server sends it, its chunk lines included.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("bytesPerSecond");
    QTest::addColumn<bool>("uploaded");
    const auto chunked = [](const QByteArray &text) {
        return QByteArray::number(text.size(), 16) + "\r\n" + text + "\r\n0\r\n\r\n";
    };
    const QByteArray frame = "http://i/a.png^a.png^1x1x1x1";
    QTest::newRow("complete") << 200 << chunked(frame) << 0 << true;
    QTest::newRow("server error") << 500 << chunked(frame) << 0 << false;
    QTest::newRow("not found, long page") << 404 << chunked(frame + QByteArray(8000, 'p')) << 0 << false;
    QTest::newRow("chunk of 0x1000 cut after 21 bytes") << 200 << "1000\r\n" + frame.left(21) << 0 << false;
    QTest::newRow("negative chunk size") << 200 << "-1c\r\n" + frame + "\r\n0\r\n\r\n" << 0 << false;
    // 800 ms for the whole exchange; this reply takes 3 s.
    QTest::newRow("cut by the deadline") << 200 << chunked(frame + QByteArray(250, 'd')) << 100 << false;
}

void CaptureNetworkExportsTest::imageUploadFailsOnAFailedReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, bytesPerSecond);
    QFETCH(bool, uploaded);
    const QString image = m_work.filePath("c.jpg");
    QVERIFY(writeFile(image, "\xFF\xD8"));
    fakehttp::Reply reply = fakehttp::Reply::text(body, status);
    reply.endByClose = true;
    reply.bytesPerSecond = bytesPerSecond;
    m_server.route("POST", kImagePath, reply);

    char copied[PELKIN_REPLY_SIZE];
    std::memset(copied, 'r', sizeof copied);
    CapturedStandardError diagnostics;
    QCOMPARE(m_imageUpload(QFile::encodeName(image).constData(), copied), uploaded);
    const QByteArray written = diagnostics.text();
    QCOMPARE(m_server.requestsTo(kImagePath).size(), 1);
    if (uploaded)
        QCOMPARE(QByteArray(copied), QByteArray("http://i/a.png^a.png^1x1x1x1"));
    else
        QCOMPARE(QByteArray(copied, sizeof copied), QByteArray(sizeof copied, 'r'));
    // A diagnostic line quotes no more than the first KiB of a reply.
    QVERIFY2(longestLine(written) < 1024 + 128, written.left(2048).constData());
}

void CaptureNetworkExportsTest::videoInfo()
{
    m_server.route("POST", kInfoPath, fakehttp::Reply::text("OK"));
    // The result is a size class, 3 for the largest video here, and 4 stands for both a file
    // without video and a missing one. Probing sends nothing; the report goes out only with the
    // feedback call.
    QCOMPARE(m_getVideoInfo(101, video("hd").constData(), 7), 3);
    QCOMPARE(m_getVideoInfo(102, video("hd720").constData(), 7), 2);
    QCOMPARE(m_getVideoInfo(103, video("vga_with_audio").constData(), 7), 1);
    QCOMPARE(m_getVideoInfo(104, video("audio_only").constData(), 7), 4);
    QCOMPARE(m_getVideoInfo(105, "/nonexistent.mp4", 7), 4);
    QCOMPARE(m_getVideoInfo(0, video("hd").constData(), 7), 3);
    QCOMPARE(m_server.requestCount(), 0);

    // Number 0 was probed above but is not reported, and 999 was never probed, so neither call may
    // send a request.
    m_feedback(0);
    m_feedback(999);
    QCOMPARE(m_server.requestCount(), 0);
    for (int64_t fileNo : {101, 102, 103, 104, 105})
        m_feedback(fileNo);
    const QList<fakehttp::Request> reports = m_server.requestsTo(kInfoPath);
    QCOMPARE(reports.size(), 5);
    const QJsonObject first = QJsonDocument::fromJson(reports[0].formValue("json").toUtf8()).object();
    // Numbers are sent as JSON strings; toString() would give an empty string for a real number,
    // so these lines check the type too.
    QCOMPARE(first.value("fileno").toString(), QString("101"));
    QCOMPARE(first.value("width").toString(), QString("1920"));
    // A failed probe is remembered and reported as well, with an empty format.
    const QJsonObject failed = QJsonDocument::fromJson(reports[4].formValue("json").toUtf8()).object();
    QCOMPARE(failed.value("fileno").toString(), QString("105"));
    QCOMPARE(failed.value("format").toString(), QString());
    // The first report used up the entry for 101, so asking again sends nothing.
    m_feedback(101);
    QCOMPARE(m_server.requestCount(), 5);
}

void CaptureNetworkExportsTest::videoInfoWithDeadServerIsBounded()
{
    fakehttp::Reply never;
    never.neverAnswer = true;
    m_server.route("POST", kInfoPath, never);
    QCOMPARE(m_getVideoInfo(201, video("hd720").constData(), 1), 2);
    QElapsedTimer timer;
    timer.start();
    m_feedback(201);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // A report without an answer is tried five times. At 400 ms each that is about 2 seconds of
    // waiting, well inside the 10 second limit above.
    QCOMPARE(m_server.requestsTo(kInfoPath).size(), 5);
    // The lock was released: the next probe goes ahead at once.
    timer.restart();
    QCOMPARE(m_getVideoInfo(202, video("hd720").constData(), 1), 2);
    QVERIFY(timer.elapsed() < 5000);
}

void CaptureNetworkExportsTest::morlithSnapshot()
{
    m_server.route("POST", kImagePath, chunkedText("u^f.jpg^1920x1080x640x360"));
    m_server.route("POST", kReportPath, fakehttp::Reply::text("ok"));
    QVERIFY(m_snapshot(77, 88, 2, video("long").constData()));
    const QList<fakehttp::Request> reports = m_server.requestsTo(kReportPath);
    QCOMPARE(reports.size(), 1);
    // Skips the five bytes in front of the JSON text; the rest is parsed as it stands, without
    // form decoding.
    const QJsonObject report = QJsonDocument::fromJson(reports[0].body.mid(5)).object();
    QCOMPARE(report.value("bbs_no").toInt(), 77);
    QCOMPARE(report.value("file_no").toInt(), 88);
    // The report must list one entry for each upload actually made, so the number is taken from
    // the server and not from the 2 asked for.
    QCOMPARE(report.value("image_data").toArray().size(), m_server.requestsTo(kImagePath).size());

    m_server.clearRequests();
    QVERIFY(!m_snapshot(77, 88, 2, video("audio_only").constData()));
    // Neither an image nor an empty report may be sent for a file without video.
    QCOMPARE(m_server.requestCount(), 0);
}

void CaptureNetworkExportsTest::plainCCallerMakesFullCapture()
{
    // Only the output folder is created here; the nested folder for the frames is left to the
    // called side.
    const QString out = m_work.filePath("c-out"), temp = m_work.filePath("c-temp/frames");
    QVERIFY(QDir().mkpath(out));
    QProcess caller;
    // Error output goes straight to the test's own, so standard output holds nothing but the
    // sheet's path.
    caller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    caller.start(C_CALLER, {m_folder.path(), out, temp, m_videos.path("long"), "1", "2"});
    QVERIFY(caller.waitForFinished(60000));
    QCOMPARE(caller.exitCode(), 0);
    const QString sheet = QString::fromUtf8(caller.readAllStandardOutput()).trimmed();
    QCOMPARE(QFileInfo(sheet).absolutePath(), QFileInfo(out).absoluteFilePath());
    QVERIFY(QFileInfo(sheet).size() > 0);
    // The sheet was made of play-time copies: the image layer was started.
    const QStringList overlays = QDir(temp).entryList({"*.overlay"}, QDir::Files);
    QVERIFY(!overlays.isEmpty());
    // The pattern *.jpg has to match the whole name, so it leaves out the .jpg.overlay files and
    // the two counts show one overlay per frame.
    QCOMPARE(overlays.size(), QDir(temp).entryList({"*.jpg"}, QDir::Files).size());
}

void CaptureNetworkExportsTest::standinSiteServesTheReports()
{
    // The local stand-in site's endpoints take what the exports send.
    QTemporaryDir data;
    StandinContext context;
    context.origin = m_server.origin();
    context.dataDir = data.path();
    // init has cleared the routes of the previous test, so these are the only ones answering here.
    registerStandinRoutes(m_server, context);

    QVERIFY(m_snapshot(5, 6, 1, video("long").constData()));
    QFile reports(data.filePath("morlith/capture_reports.jsonl"));
    QVERIFY(reports.open(QIODevice::ReadOnly));
    // The file holds one JSON object per line, and the folder is new, so the first line is the
    // report just sent.
    const QJsonObject report = QJsonDocument::fromJson(reports.readLine()).object();
    QCOMPARE(report.value("bbs_no").toInt(), 5);
    const QJsonObject image = report.value("image_data").toArray().first().toObject();
    QCOMPARE(image.value("img_size").toString(), QString("320x240x320x240"));
    QCOMPARE(image.value("width").toString(), QString("320"));

    // File number 7 is not used by the other tests, so the feedback can only send what was probed
    // here.
    QCOMPARE(m_getVideoInfo(7, video("hd720").constData(), 8), 2);
    m_feedback(7);
    QFile infos(data.filePath("morlith/video_info.jsonl"));
    QVERIFY(infos.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(infos.readLine()).object().value("width").toString(), QString("1280"));
}

QTEST_GUILESS_MAIN(CaptureNetworkExportsTest)
#include "tst_capture_network_exports.moc"
