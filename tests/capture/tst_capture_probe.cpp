// The video probe and its report to the video-info service, against
// generated videos and the fake server.

#include "VideoFixtures.h"

#include "LibraryConfig.h"
#include "FFmpegWrapper.h"
#include "MediaProbe.h"

#include "FakeHttpServer.h"
#include "NetworkTestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

using namespace capture;

namespace {

// Shared by the route and by the request counts, so both speak of the same path.
constexpr const char *kReportPath = "/rqdv/video_info.php";

// Goes through QFile::encodeName() because the probe takes the path in the file system's own
// bytes. Callers take c_str() of the temporary inside the call expression, where it lives until
// that full expression ends; the pointer must not be kept longer.
std::string pathOf(VideoFixtures &videos, const char *name)
{
    return QFile::encodeName(videos.path(name)).toStdString();
}

// The JSON text a report carried, decoded as the service's PHP decodes it
// (the writer's closing line feed went as "+", so it arrives as a blank).
QByteArray reportedJson(const fakehttp::Request &request)
{
    return request.formValue("json").toUtf8();
}

} // namespace

class CaptureProbeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void resolutionClass_data();
    void resolutionClass();
    void frameRateAndRatio();
    void urlEncode_data();
    void urlEncode();

    void probeFacts_data();
    void probeFacts();
    void reportOfProbedFile();
    void reportOfFailedProbe();
    void networkPathIsNotOpened();
    void audioOnlyIsReportedAsSuccess();
    void fileNumberZeroIsNotKept();
    void laterProbesKeepBoardNumberAndUnreachedFields();
    void fiveTries();
    void okInsideLongerReplyEndsTries();
    void replyBeyondTheBoundIsQuotedInPart();
    void deadServerDoesNotHoldTheLock();

private:
    VideoFixtures m_videos;
    fakehttp::Server m_server;
};

// QtTest runs no test function after a failure here, so a server that did not start or a video
// that could not be made stops the run.
void CaptureProbeTest::initTestCase()
{
    QVERIFY(m_server.start());
    // Asks for the videos up front: an empty path means there is no video, and its name becomes
    // the failure message instead of a puzzling probe error later.
    for (const char *name : {"hd", "hd720", "vga_with_audio", "audio_only", "ntsc"})
        QVERIFY2(!m_videos.path(name).isEmpty(), name);
}

void CaptureProbeTest::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    LibraryConfig::instance().load(std::string());
    // Set after load(), so that whatever load() puts in place, reports still go to the fake
    // server.
    LibraryConfig::instance().set("hosts/morlith_service", m_server.origin().toStdString());
    // The default reply ends a report after one try. Tests of failing replies route the same path
    // again.
    m_server.route("POST", kReportPath, fakehttp::Reply::text("OK"));
}

// The rows sit on both sides of the limits 999/1000 and 1599/1600. The two functions part at 1600:
// ResolutionClass() goes on to 3, ClassifyWidth() stays at 2. Zero and negative widths give 4 in
// both, which is how a file without a picture is classed.
void CaptureProbeTest::resolutionClass_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("classified");
    QTest::newRow("1920") << 1920 << 3 << 2;
    QTest::newRow("1600") << 1600 << 3 << 2;
    QTest::newRow("1599") << 1599 << 2 << 2;
    QTest::newRow("1000") << 1000 << 2 << 2;
    QTest::newRow("999") << 999 << 1 << 1;
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("0") << 0 << 4 << 4;
    QTest::newRow("negative") << -3 << 4 << 4;
}

void CaptureProbeTest::resolutionClass()
{
    QFETCH(int, width);
    QFETCH(int, resolution);
    QFETCH(int, classified);
    QCOMPARE(ResolutionClass(width), resolution);
    QCOMPARE(ClassifyWidth(width), classified);
}

void CaptureProbeTest::frameRateAndRatio()
{
    // 30000/1001 is about 29.97 and becomes 30; 25/2 is 12.5, and the half goes up to 13.
    QCOMPARE(RoundedFrameRate(30000, 1001), 30);
    QCOMPARE(RoundedFrameRate(25, 2), 13);
    // A zero denominator must give 0 rather than a division by zero, whatever the numerator is.
    QCOMPARE(RoundedFrameRate(0, 0), 0);
    QCOMPARE(RoundedFrameRate(5, 0), 0);
    QCOMPARE(DisplayRatio(1920, 1080, 1, 1), std::string("16:9"));
    // The last two arguments are the shape of one pixel: 720*16 to 576*15 is 11520 to 8640, which
    // reduces to 4:3, although 720 to 576 alone would be 5:4.
    QCOMPARE(DisplayRatio(720, 576, 16, 15), std::string("4:3"));
    // A zero in the pixel shape has two outcomes: as numerator it gives "0:1", as denominator
    // "N/A".
    QCOMPARE(DisplayRatio(160, 120, 0, 1), std::string("0:1"));
    QCOMPARE(DisplayRatio(160, 120, 1, 0), std::string("N/A"));
}

void CaptureProbeTest::urlEncode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("document") << QByteArray("{\"fps\":\"30\"}\n") << QByteArray("%7B%22fps%22%3A%2230%22%7D+");
    QTest::newRow("ratio") << QByteArray("N/A") << QByteArray("N%2FA");
    // These marks are escaped as well, though common encoders such as QUrl::toPercentEncoding()
    // leave "-", "_", "." and "~" alone, so such a function is no drop-in replacement.
    QTest::newRow("marks") << QByteArray("-_.*~") << QByteArray("%2D%5F%2E%2A%7E");
    // All six white-space characters become "+", so the receiver cannot tell a line feed from a
    // blank.
    QTest::newRow("white space") << QByteArray(" \t\n\v\f\r") << QByteArray("++++++");
    // A literal "+" must become %2B, or it would be decoded as a blank; "&" and "=" would
    // otherwise split the form field.
    QTest::newRow("form characters") << QByteArray("a%b+c&d=e") << QByteArray("a%25b%2Bc%26d%3De");
    // The character is three bytes in UTF-8, ED 95 9C, and each is escaped by itself. Bytes above
    // 7F must not be taken as negative numbers.
    QTest::newRow("high bytes") << QByteArray("한") << QByteArray("%ED%95%9C");
}

void CaptureProbeTest::urlEncode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(QByteArray::fromStdString(UrlEncode(text.toStdString())), encoded);
}

void CaptureProbeTest::probeFacts_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("format");
    // The format is FFmpeg's name for the demuxer, which serves a family of containers, so an MP4
    // file shows the whole list.
    QTest::newRow("1920x1080") << "hd" << 3 << 1080 << 5 << 4 << "h264" << "" << "16:9" << "mov,mp4,m4a,3gp,3g2,mj2";
    QTest::newRow("1280x720") << "hd720" << 2 << 720 << 5 << 1 << "h264" << "" << "16:9" << "mov,mp4,m4a,3gp,3g2,mj2";
    // The row with sound and with a half frame rate: 12.5 is expected as 13, the same rounding as
    // in frameRateAndRatio().
    QTest::newRow("640x480 at 12.5") << "vga_with_audio" << 1 << 480 << 13 << 2 << "h264" << "flac" << "4:3"
                                     << "matroska,webm";
    QTest::newRow("ntsc") << "ntsc" << 1 << 120 << 30 << 3 << "h264" << "" << "4:3" << "mov,mp4,m4a,3gp,3g2,mj2";
}

void CaptureProbeTest::probeFacts()
{
    QFETCH(QString, video);
    QFETCH(int, resolution);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(int, duration);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, ratio);
    QFETCH(QString, format);
    CMediaProbe probe;
    int width = 0;
    // 11 is the file number, the key for Entry(), and 22 the board number. They differ so that
    // swapped arguments would show.
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, video.toUtf8().constData()).c_str(), 11, &width, 22));
    QCOMPARE(ResolutionClass(width), resolution);
    VideoInfoEntry entry;
    QVERIFY(probe.Entry(11, entry));
    QVERIFY(entry.ok);
    QCOMPARE(entry.bbsNo, std::int64_t(22));
    // The width handed back to the caller and the one kept for the report must agree.
    QCOMPARE(entry.width, width);
    QCOMPARE(entry.height, height);
    QCOMPARE(entry.fps, fps);
    QCOMPARE(entry.duration, duration);
    QCOMPARE(QString::fromStdString(entry.videoCodec), videoCodec);
    QCOMPARE(QString::fromStdString(entry.audioCodec), audioCodec);
    QCOMPARE(QString::fromStdString(entry.videoRatio), ratio);
    QCOMPARE(QString::fromStdString(entry.format), format);
}

void CaptureProbeTest::reportOfProbedFile()
{
    CMediaProbe probe;
    int width = 0;
    // The file number does not fit in 32 bits and the board number is negative, so a narrowing or
    // an unsigned conversion on the way to the report would show.
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, "vga_with_audio").c_str(), 9000000000LL, &width, -7));
    probe.SendVideoInfoFeedback(9000000000LL);
    // Sending takes the entry out of the pending ones.
    QCOMPARE(probe.PendingCount(), std::size_t(0));
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 1);
    const fakehttp::Request request = m_server.lastRequest();
    // Checks the raw bytes before decoding: quotes, colon and even the underscore are escaped.
    QVERIFY(request.body.startsWith("json=%7B%22audio%5Fcodec%22%3A%22flac%22"));
    QVERIFY(request.body.endsWith("%7D+"));
    // The document is the one form field; an unescaped "&" would cut it in two.
    QVERIFY(!request.body.contains('&'));
    // Keys come in alphabetical order, and numbers are written as quoted strings.
    QCOMPARE(reportedJson(request),
             QByteArray("{\"audio_codec\":\"flac\",\"bbsno\":\"-7\",\"duration\":\"2\",\"fileno\":\"9000000000\","
                        "\"format\":\"matroska,webm\",\"fps\":\"13\",\"height\":\"480\",\"video_codec\":\"h264\","
                        "\"video_ratio\":\"4:3\",\"width\":\"640\"} "));

    // Reported and forgotten: a second report sends nothing.
    probe.SendVideoInfoFeedback(9000000000LL);
    QCOMPARE(m_server.requestCount(), 1);
}

void CaptureProbeTest::reportOfFailedProbe()
{
    CMediaProbe probe;
    int width = 0;
    // A failed probe returns false but still leaves an entry under its file number, otherwise
    // there would be nothing to report below.
    QVERIFY(!probe.ProbeVideoInfo("/nonexistent/video.mp4", 5, &width, 6));
    QCOMPARE(width, 0);
    probe.SendVideoInfoFeedback(5);
    // In this failure document fps is an empty string, while duration, height and width are "0". A
    // file that opens without a video stream reports fps as "0" instead.
    QCOMPARE(reportedJson(m_server.lastRequest()),
             QByteArray("{\"audio_codec\":\"\",\"bbsno\":\"6\",\"duration\":\"0\",\"fileno\":\"5\",\"format\":\"\","
                        "\"fps\":\"\",\"height\":\"0\",\"video_codec\":\"\",\"video_ratio\":\"\",\"width\":\"0\"} "));
}

void CaptureProbeTest::networkPathIsNotOpened()
{
    // A video path is a file on disk: a URL to a server that never answers
    // fails at once instead of holding the probe.
    fakehttp::Reply silent = fakehttp::Reply::text("");
    silent.neverAnswer = true;
    m_server.route("GET", "/video.mp4", silent);
    const std::string url = (m_server.origin() + QStringLiteral("/video.mp4")).toStdString();
    CMediaProbe probe;
    int width = 0;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!probe.ProbeVideoInfo(url.c_str(), 5, &width, 6));
    // GetVideoFileInfo() has to refuse the URL too; the time limit below covers both calls.
    QCOMPARE(GetVideoFileInfo(url.c_str()).width, 0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // Stronger than the time check: the server saw no request for the file.
    QVERIFY(m_server.requestsTo("/video.mp4").isEmpty());
}

void CaptureProbeTest::audioOnlyIsReportedAsSuccess()
{
    CMediaProbe probe;
    int width = 0;
    // The file opens and has a stream, so the probe succeeds with a width of 0, and the report
    // carries the sound codec and the duration beside empty video fields.
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, "audio_only").c_str(), 3, &width, 4));
    QCOMPARE(ResolutionClass(width), 4);
    probe.SendVideoInfoFeedback(3);
    QCOMPARE(reportedJson(m_server.lastRequest()),
             QByteArray("{\"audio_codec\":\"flac\",\"bbsno\":\"4\",\"duration\":\"3\",\"fileno\":\"3\","
                        "\"format\":\"matroska,webm\",\"fps\":\"0\",\"height\":\"0\",\"video_codec\":\"\","
                        "\"video_ratio\":\"\",\"width\":\"0\"} "));
}

void CaptureProbeTest::fileNumberZeroIsNotKept()
{
    CMediaProbe probe;
    int width = 0;
    // The probe itself works and hands back the width; file number 0 just leaves no entry behind.
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 0, &width, 1));
    QCOMPARE(width, 1280);
    QCOMPARE(probe.PendingCount(), std::size_t(0));
    probe.SendVideoInfoFeedback(0);
    // A number that was never probed sends nothing either.
    probe.SendVideoInfoFeedback(12345);
    QCOMPARE(m_server.requestCount(), 0);
}

void CaptureProbeTest::laterProbesKeepBoardNumberAndUnreachedFields()
{
    CMediaProbe probe;
    int width = 0;
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, "vga_with_audio").c_str(), 8, &width, 100));
    // Same file number again: the entry is updated in place, so one stays pending, and the first
    // board number, 100, wins over 200.
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, "hd").c_str(), 8, &width, 200));
    QCOMPARE(probe.PendingCount(), std::size_t(1));
    VideoInfoEntry entry;
    QVERIFY(probe.Entry(8, entry));
    QCOMPARE(entry.bbsNo, std::int64_t(100));
    QCOMPARE(entry.width, 1920);
    // The "hd" video has no sound, so the second probe does not reach this field and the old value
    // stays.
    QCOMPARE(QString::fromStdString(entry.audioCodec), QString("flac")); // from the first file

    // A failed probe clears the ok flag: the report is the failure document.
    QVERIFY(!probe.ProbeVideoInfo("/nonexistent.mp4", 8, &width, 300));
    probe.SendVideoInfoFeedback(8);
    const QByteArray json = reportedJson(m_server.lastRequest());
    // The width is "0" although 1920 was stored, and the board number is still 100, not 300.
    QVERIFY2(json.contains("\"bbsno\":\"100\"") && json.contains("\"width\":\"0\""), json.constData());
}

void CaptureProbeTest::fiveTries()
{
    m_server.route("POST", kReportPath, fakehttp::Reply::text("fail"));
    CMediaProbe probe;
    int width = 0;
    probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 1, &width, 2);
    QElapsedTimer timer;
    timer.start();
    probe.SendVideoInfoFeedback(1);
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 5);
    QVERIFY(timer.elapsed() >= 5 * 100); // a pause after every try, the fifth included
    // The entry is dropped after the last failed try as well, so the report is not sent again
    // later.
    QCOMPARE(probe.PendingCount(), std::size_t(0));

    // Error statuses count as failed tries too.
    m_server.clearRequests();
    // The text would end the tries under a success status, so here the status alone makes them
    // fail.
    m_server.route("POST", kReportPath, fakehttp::Reply::text("ok", 500));
    // Probes again because the first report used up the entry; without it nothing would be sent.
    probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 1, &width, 2);
    probe.SendVideoInfoFeedback(1);
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 5);
}

void CaptureProbeTest::okInsideLongerReplyEndsTries()
{
    // "TOKEN" contains "OK", so the reply is searched for the letters and not compared as a whole.
    m_server.route("POST", kReportPath, fakehttp::Reply::text("saved: TOKEN 1"));
    CMediaProbe probe;
    int width = 0;
    probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 1, &width, 2);
    probe.SendVideoInfoFeedback(1);
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 1);
}

void CaptureProbeTest::replyBeyondTheBoundIsQuotedInPart()
{
    // More than the 16 MiB a reply may hold; its "ok" ends the tries.
    m_server.route("POST", kReportPath, fakehttp::Reply::text("ok" + QByteArray((16 << 20) + 100, 'z')));
    CMediaProbe probe;
    int width = 0;
    probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 1, &width, 2);
    CapturedStandardError diagnostics;
    probe.SendVideoInfoFeedback(1);
    const QByteArray written = diagnostics.text();
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 1);
    QVERIFY2(written.contains("Ret: okzzz"), written.left(2048).constData());
    QVERIFY2(longestLine(written) < 1024 + 128, written.left(2048).constData());
}

void CaptureProbeTest::deadServerDoesNotHoldTheLock()
{
    // Short limits keep the test quick: five tries of about 300 ms and five pauses of 100 ms come
    // to some two seconds, well below the limit checked at the end.
    LibraryConfig::instance().set("capture/connect_timeout_ms", "300");
    LibraryConfig::instance().set("capture/transfer_timeout_ms", "300");
    fakehttp::Reply never;
    never.neverAnswer = true;
    m_server.route("POST", kReportPath, never);
    CMediaProbe probe;
    int width = 0;
    probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 1, &width, 2);

    QElapsedTimer timer;
    timer.start();
    // The thread uses probe by reference, so it must be joined before probe goes out of scope.
    std::thread report([&] { probe.SendVideoInfoFeedback(1); });
    // Makes sure the report is under way before the second probe starts; otherwise the probe could
    // finish first and meet no wait.
    QVERIFY(m_server.waitForRequests(1));
    // A probe of another file waits for the report, but not for ever.
    QVERIFY(probe.ProbeVideoInfo(pathOf(m_videos, "hd720").c_str(), 2, &width, 3));
    report.join();
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 5);
    // The entry left is that of file 2; the one of file 1 went with its failed report.
    QCOMPARE(probe.PendingCount(), std::size_t(1));
}

// Runs on QCoreApplication, so no display is needed. The moc file included below is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(CaptureProbeTest)
#include "tst_capture_probe.moc"
