// The capture library's workers: play-time text, sheet layout, frame grabs
// on small generated videos, overlays and the composed sheet.

#include "VideoFixtures.h"

#include "ContactSheet.h"
#include "DirectoryPath.h"
#include "FFmpegWrapper.h"
#include "PlayTime.h"
#include "ProcessState.h"

#include "Bitmap.h"
#include "ImagingSession.h"
#include "JpegCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/avutil.h>
}

using namespace capture;

// Exercises the capture functions in process, from plain calculations to frames grabbed from
// generated videos, overlays and a composed sheet. A grab writes a frame and passes its path and
// play time to a callback, an overlay is written beside the frame and listed in g_overlayFiles,
// and the sheet is composed from that list. The frame folder, callback, output folder and overlay
// list are globals, so init resets them before each test. The imaging session is started before
// the first test and stopped after the last.
Q_DECLARE_METATYPE(std::int64_t)

namespace {

// Subfolders are left out and the names are sorted, so results can be compared with a fixed list.
// A folder that does not exist also gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Returns false when no JPEG encoder is found as well as when saving fails, so callers must check
// the result before relying on the file.
bool writeSolidJpeg(const QString &path, int w, int h, imaging::Color color)
{
    imaging::Bitmap bitmap(w, h);
    bitmap.fill(color);
    int encoder = 0;
    return GetJpegEncoderClsid(encoder) >= 0 && imaging::saveImage(bitmap, path.toStdString(), encoder, 95);
}

// JPEG is lossy, so colours are compared per channel with a tolerance: a difference of 23 passes
// and 24 fails. Alpha is ignored.
bool near(imaging::Color a, imaging::Color b)
{
    return std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
}

} // namespace

class CaptureLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each data row as well, so each row of a table gets fresh folders.
    void init();

    void formatPlayTime_data();
    void formatPlayTime();
    void frameCount_data();
    void frameCount();
    void sheetGeometry_data();
    void sheetGeometry();
    void thumbnailOrigins();
    void sheetHeader();
    void positionForRandom_data();
    void positionForRandom();
    void createDirectoryPath();

    void videoFileInfo_data();
    void videoFileInfo();
    void grabRandomFrame_data();
    void grabRandomFrame();
    void overlayBesideFrame();
    void composedSheetPlacesThumbnails();
    void captureWithoutVideoStream();
    void captureOfZeroFrames();
    void captureOfNeverDecodingFileEnds();
    void captureWithFewerFramesUsesOneColumn();

private:
    VideoFixtures m_videos;
    // Holds the folders of all the tests and is deleted with its contents when the test object
    // goes.
    QTemporaryDir m_work;
    QString m_frames;
    QString m_sheets;
};

// A failure here makes Qt Test skip the test functions, so none of them runs without an imaging
// session.
void CaptureLibraryTest::initTestCase()
{
    std::string error;
    QVERIFY2(imaging::ImagingSession::start(&error), error.c_str());
}

void CaptureLibraryTest::cleanupTestCase()
{
    imaging::ImagingSession::stop();
}

void CaptureLibraryTest::init()
{
    // The counter outlives the call, giving frames1, frames2 and so on. Tests that expect an exact
    // list of files depend on starting with an empty folder.
    static int run = 0;
    ++run;
    m_frames = m_work.filePath(QString("frames%1").arg(run));
    m_sheets = m_work.filePath(QString("sheets%1").arg(run));
    QDir().mkpath(m_frames);
    QDir().mkpath(m_sheets);
    SetFrameFolder(g_ffmpegWrapper, m_frames.toStdString());
    g_outputFolder = m_sheets.toStdString();
    // grabRandomFrame leaves its own callback installed, and overlay entries outlive the test that
    // made them; both would leak into the next test.
    g_ffmpegWrapper.callback = nullptr;
    g_overlayFiles.clear();
}

void CaptureLibraryTest::formatPlayTime_data()
{
    QTest::addColumn<std::int64_t>("positionUs");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << std::int64_t(0) << "00:00:00";
    // Part seconds are cut off, not rounded: 999999 microseconds is still second 0.
    QTest::newRow("below a second") << std::int64_t(999999) << "00:00:00";
    // 3725 seconds are 3600 + 120 + 5, hence 01:02:05.
    QTest::newRow("hours minutes seconds") << std::int64_t(3725000000) << "01:02:05";
    // AV_NOPTS_VALUE is the smallest 64-bit integer, so it needs handling of its own; plain
    // division would give a large negative time.
    QTest::newRow("unknown") << std::int64_t(AV_NOPTS_VALUE) << "00:00:00";
    // 360000 seconds are 100 hours; the hours field grows to three digits and does not wrap into
    // days.
    QTest::newRow("hundred hours") << std::int64_t(360000000000) << "100:00:00";
}

void CaptureLibraryTest::formatPlayTime()
{
    QFETCH(std::int64_t, positionUs);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatPlayTime(positionUs)), text);
}

void CaptureLibraryTest::frameCount_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("count");
    QTest::newRow("1x3") << 1 << 3 << 3;
    QTest::newRow("2x2") << 2 << 2 << 4;
    QTest::newRow("zero columns") << 0 << 5 << 0;
    // The product is +3, so a check on the product's sign alone would let this pair through; the
    // factors themselves must be checked.
    QTest::newRow("negative pair") << -1 << -3 << 0;
    QTest::newRow("one negative") << -2 << 3 << 0;
    QTest::newRow("largest") << 1 << 32767 << 32767;
    // 40000 is above 32767, the largest count accepted in the row before, and the answer is 0
    // rather than a clamped value.
    QTest::newRow("above 16 bits") << 200 << 200 << 0;
    // The product is 2^32, which does not fit an int, so the range must be checked without
    // multiplying in int.
    QTest::newRow("int overflow") << 65536 << 65536 << 0;
}

void CaptureLibraryTest::frameCount()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, count);
    QCOMPARE(FrameCount(columns, rows), count);
}

void CaptureLibraryTest::sheetGeometry_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("videoWidth");
    QTest::addColumn<int>("videoHeight");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("th");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    // Thumbnails are 345 wide and 345 * 1080 / 1920 = 194 high. With gaps of 5 and a header of
    // 120, the width is 5 + 2 * (345 + 5) = 705 and the height 120 + 2 * (194 + 5) = 518.
    QTest::newRow("1080p 2x2") << 2 << 2 << 1920 << 1080 << true << 345 << 194 << 705 << 518;
    // A single column doubles the thumbnail to 690 x 388, so the sheet is 5 + 695 = 700 wide and
    // 120 + 3 * 393 = 1299 high.
    QTest::newRow("1080p 1x3") << 1 << 3 << 1920 << 1080 << true << 690 << 388 << 700 << 1299;
    // 345 * 480 / 640 is 258.75 and the expected height is 258, so the fraction is dropped.
    QTest::newRow("4:3 3x1") << 3 << 1 << 640 << 480 << true << 345 << 258 << 1055 << 383;
    QTest::newRow("odd 1x1") << 1 << 1 << 321 << 241 << true << 690 << 518 << 700 << 643;
    QTest::newRow("no width") << 1 << 3 << 0 << 1080 << false << 0 << 0 << 0 << 0;
    QTest::newRow("no height") << 1 << 3 << 1920 << 0 << false << 0 << 0 << 0 << 0;
    QTest::newRow("no rows") << 1 << 0 << 1920 << 1080 << false << 0 << 0 << 0 << 0;
    QTest::newRow("negative columns") << -1 << 3 << 1920 << 1080 << false << 0 << 0 << 0 << 0;
    // 120 + 200 * 393 = 78720 rows, more than the 65535 a JPEG can hold in its 16-bit height.
    QTest::newRow("too tall for a JPEG") << 1 << 200 << 1920 << 1080 << false << 0 << 0 << 0 << 0;
    // Each thumbnail would be 345 * 100000 = 34500000 pixels high, so an extreme aspect ratio must
    // be refused even for a small grid.
    QTest::newRow("needle-thin picture") << 2 << 2 << 1 << 100000 << false << 0 << 0 << 0 << 0;
}

void CaptureLibraryTest::sheetGeometry()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, videoWidth);
    QFETCH(int, videoHeight);
    QFETCH(bool, valid);
    const std::optional<SheetGeometry> g = ComputeSheetGeometry(columns, rows, videoWidth, videoHeight);
    QCOMPARE(g.has_value(), valid);
    // An empty result has no sizes to read, so the zeros in the invalid rows are not compared.
    if (!valid)
        return;
    QTEST(g->thumbWidth, "tw");
    QTEST(g->thumbHeight, "th");
    QTEST(g->width, "W");
    QTEST(g->height, "H");
}

void CaptureLibraryTest::thumbnailOrigins()
{
    // Turns the points into pairs, so that one QCOMPARE checks the number of origins and their
    // order as well as the coordinates.
    auto points = [](const std::vector<Point> &origins) {
        QList<QPair<int, int>> list;
        for (const Point &p : origins)
            list.append({p.x, p.y});
        return list;
    };
    // The optional is dereferenced unchecked; the same arguments are proven valid by a row of
    // sheetGeometry.
    const SheetGeometry grid = *ComputeSheetGeometry(2, 2, 1920, 1080);
    // Origins run row by row, left to right. The second column starts at 5 + 345 + 5 = 355 and the
    // second row at 120 + 194 + 5 = 319. The order matters because composedSheetPlacesThumbnails
    // expects the overlays to fill the cells in the same sequence.
    QCOMPARE(points(ThumbnailOrigins(2, 2, grid)),
             (QList<QPair<int, int>>{{5, 120}, {355, 120}, {5, 319}, {355, 319}}));
    const SheetGeometry column = *ComputeSheetGeometry(1, 3, 1920, 1080);
    QCOMPARE(points(ThumbnailOrigins(1, 3, column)), (QList<QPair<int, int>>{{5, 120}, {5, 513}, {5, 906}}));
}

void CaptureLibraryTest::sheetHeader()
{
    VideoFileInfo info;
    // This is 1.5 * 1024 * 1024 bytes, which the header shows as 1MB: whole megabytes, rounded
    // down, next to the exact count.
    info.fileSize = 1572864;
    info.width = 1920;
    info.height = 1080;
    info.videoCodec = "h264";
    info.durationText = "00:01:05";
    const auto lines = FormatSheetHeader("여름 휴가.mp4", info);
    // The lines are compared exactly, including the space that ends the size line and the two
    // spaces before the colon of the play time.
    QCOMPARE(QString::fromStdString(lines[0]), QString("파일명 : 여름 휴가.mp4"));
    QCOMPARE(QString::fromStdString(lines[1]), QString("화면 크기 : 1920*1080"));
    QCOMPARE(QString::fromStdString(lines[2]), QString("파일 사이즈 : 1MB(1572864 bytes) "));
    QCOMPARE(QString::fromStdString(lines[3]), QString("비디오 코덱 : h264"));
    QCOMPARE(QString::fromStdString(lines[4]), QString("재생 시간  : 00:01:05"));

    // The cast on the first factor makes the whole product 64-bit. The result is 5 * 1024 = 5120MB
    // plus one byte, so a size cut to 32 bits would show in both numbers.
    info.fileSize = std::int64_t(5) * 1024 * 1024 * 1024 + 1; // beyond 32 bits
    QCOMPARE(QString::fromStdString(FormatSheetHeader("a", info)[2]),
             QString("파일 사이즈 : 5120MB(5368709121 bytes) "));
}

// The expected position is random % secs in whole seconds, with 0 raised to 1: 7 % 5 gives 2
// seconds, while 10 % 5 gives 0 and becomes 1. Results therefore run from second 1 to secs - 1, or
// are just 1 for a one-second video.
void CaptureLibraryTest::positionForRandom_data()
{
    QTest::addColumn<int>("random");
    QTest::addColumn<int>("secs");
    QTest::addColumn<std::int64_t>("positionUs");
    QTest::newRow("one second, any value") << 12345 << 1 << std::int64_t(1000000);
    QTest::newRow("two seconds, even") << 4 << 2 << std::int64_t(1000000);
    QTest::newRow("two seconds, odd") << 5 << 2 << std::int64_t(1000000);
    QTest::newRow("remainder") << 7 << 5 << std::int64_t(2000000);
    QTest::newRow("zero becomes one") << 10 << 5 << std::int64_t(1000000);
    // 32767 seconds are 32767000000 microseconds, beyond 32 bits, so the multiplication must be
    // done in 64 bits.
    QTest::newRow("long video, largest value") << 32767 << 100000 << std::int64_t(32767000000);
}

void CaptureLibraryTest::positionForRandom()
{
    QFETCH(int, random);
    QFETCH(int, secs);
    QFETCH(std::int64_t, positionUs);
    QCOMPARE(PositionForRandom(random, secs), positionUs);
}

void CaptureLibraryTest::createDirectoryPath()
{
    const QString base = m_work.filePath("made");
    // A long path, far beyond 260 bytes, with a trailing separator.
    QString deep = base;
    // Thirty nested folders add 590 bytes of UTF-8 to the base path, and none of them exists yet,
    // so each level has to be created in turn.
    for (int i = 0; i < 30; ++i)
        deep += QString("/폴더%1_abcdefghij").arg(i);
    CreateDirectoryPath((deep + "/").toStdString());
    QVERIFY(QFileInfo(deep).isDir());
    // Existing folders are no error, and a second call changes nothing.
    CreateDirectoryPath(deep.toStdString());
    QVERIFY(QFileInfo(deep).isDir());
    // There is nothing to check afterwards; an empty path only has to return normally.
    CreateDirectoryPath("");
}

void CaptureLibraryTest::videoFileInfo_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("secs");
    QTest::newRow("one second") << "one_second" << "h264" << 160 << 120 << qint64(1);
    QTest::newRow("odd width") << "odd_width" << "ffv1" << 321 << 241 << qint64(3);
    QTest::newRow("audio first") << "audio_first" << "h264" << 160 << 120 << qint64(3);
    // The duration is still reported without a video stream, while the codec stays empty and the
    // size 0 x 0. An empty codec is thus what tells such a file apart.
    QTest::newRow("audio only") << "audio_only" << "" << 0 << 0 << qint64(3);
    QTest::newRow("30000/1001") << "ntsc" << "h264" << 160 << 120 << qint64(3);
    QTest::newRow("chapters in rising order") << "chapters" << "h264" << 160 << 120 << qint64(3);
    QTest::newRow("missing file") << "" << "" << 0 << 0 << qint64(0);
}

void CaptureLibraryTest::videoFileInfo()
{
    QFETCH(QString, fixture);
    // An empty fixture name selects a file that is not there. The next line then stops a fixture
    // without a path from being probed as if it were that case.
    const QString path = fixture.isEmpty() ? m_work.filePath("missing.mp4") : m_videos.path(fixture);
    QVERIFY(!path.isEmpty());
    // The temporary byte array lives until the end of this statement, so the pointer is valid for
    // the whole call.
    const VideoFileInfo info = GetVideoFileInfo(path.toLocal8Bit().constData());
    QTEST(QString::fromStdString(info.videoCodec), "codec");
    QTEST(int(info.width), "width");
    QTEST(int(info.height), "height");
    QTEST(qint64(info.durationSecs), "secs");
    if (fixture.isEmpty()) {
        QVERIFY(info.formatName.empty());
        QCOMPARE(info.fileSize, std::int64_t(0));
        return;
    }
    QCOMPARE(info.fileSize, std::int64_t(QFileInfo(path).size()));
    QVERIFY(!info.formatName.empty());
    // This builds the text from the seconds alone, which holds only while the fixtures are shorter
    // than a minute.
    QCOMPARE(QString::fromStdString(info.durationText), QString("00:00:%1").arg(info.durationSecs, 2, 10, QChar('0')));
}

void CaptureLibraryTest::grabRandomFrame_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("frameName"); // "*" for any position
    QTest::addColumn<int>("frameWidth");
    // The position of a one-second video is always second 1, so the file name can be given
    // exactly. Longer videos get a random position and are checked by pattern.
    QTest::newRow("one second") << "one_second" << int(GrabDone) << "_frame1000000.jpg" << 160;
    // A clip shorter than a second has a result of its own, separate from GrabFailed for files
    // that give no frame and GrabOpenFailed for a missing file.
    QTest::newRow("half second") << "half_second" << int(GrabImpossible) << "" << 0;
    QTest::newRow("odd width, no frame rate in codec") << "odd_width" << int(GrabDone) << "*" << 321;
    QTest::newRow("packed RGB in PNG") << "rgb24_png" << int(GrabDone) << "*" << 160;
    QTest::newRow("MJPEG source") << "mjpeg" << int(GrabDone) << "*" << 160;
    QTest::newRow("audio first") << "audio_first" << int(GrabDone) << "*" << 160;
    QTest::newRow("30000/1001") << "ntsc" << int(GrabDone) << "*" << 160;
    QTest::newRow("audio only") << "audio_only" << int(GrabFailed) << "" << 0;
    QTest::newRow("truncated") << "truncated" << int(GrabFailed) << "" << 0;
    QTest::newRow("missing file") << "" << int(GrabOpenFailed) << "" << 0;
}

void CaptureLibraryTest::grabRandomFrame()
{
    QFETCH(QString, fixture);
    QFETCH(QString, frameName);
    QFETCH(int, frameWidth);
    const QString path = fixture.isEmpty() ? m_work.filePath("missing.mp4") : m_videos.path(fixture);
    QVERIFY(!path.isEmpty());

    // The list is static so that the lambda can reach it without a capture. It keeps its contents
    // from row to row and must be cleared before each grab.
    static QStringList seen;
    g_ffmpegWrapper.callback = [](const char *, const char *framePath, int, const char *playTime) {
        seen << QString::fromUtf8(framePath) << QString::fromUtf8(playTime);
    };
    seen.clear();
    QTEST(GrabRandomFrame(g_ffmpegWrapper, path.toLocal8Bit().constData()), "result");

    const QStringList files = filesIn(m_frames);
    // A failed grab must leave nothing behind: no partly written file and no callback for a frame
    // that does not exist.
    if (frameName.isEmpty()) {
        QVERIFY(files.isEmpty());
        QVERIFY(seen.isEmpty());
        return;
    }
    QCOMPARE(files.size(), 1);
    if (frameName != "*")
        QCOMPARE(files.first(), frameName);
    // The name carries the position in microseconds, a whole number of seconds from 1 up, so it
    // ends in six zeros and has no leading zero.
    QVERIFY(QRegularExpression("^_frame[1-9][0-9]*000000\\.jpg$").match(files.first()).hasMatch());
    // The callback got the file and the position as play time.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0], QDir(m_frames).filePath(files.first()));
    // Drops the 6 characters of "_frame" and the 10 of "000000.jpg", so _frame2000000.jpg gives 2.
    const qint64 secs = files.first().mid(6).chopped(10).toLongLong();
    QCOMPARE(seen[1], QString("00:00:%1").arg(secs, 2, 10, QChar('0')));
    const imaging::Bitmap frame = imaging::loadImage(seen[0].toStdString());
    QVERIFY(frame.isValid());
    QCOMPARE(frame.width(), frameWidth);
}

void CaptureLibraryTest::overlayBesideFrame()
{
    const QString frame = QDir(m_frames).filePath("_frame5000000.jpg");
    QVERIFY(writeSolidJpeg(frame, 320, 240, {0, 0, 0, 255}));
    DrawPlayTimeOverlay("video.mp4", frame.toUtf8().constData(), 5000000, "00:00:05");
    const QString overlay = frame + ".overlay";
    // The overlay is a second file, named after the frame with a suffix, and its path is what gets
    // listed.
    QCOMPARE(g_overlayFiles, std::vector<std::string>{overlay.toStdString()});
    const imaging::Bitmap image = imaging::loadImage(overlay.toStdString());
    QCOMPARE(image.width(), 320);
    QCOMPARE(image.height(), 240);
    // White play-time text lies in the band below (w - 200, h - 150).
    int white = 0;
    // For a 320 x 240 frame the band starts at x = 120 and y = 90. The frame is black, so bright
    // pixels here can only come from the drawn text.
    for (int y = 90; y < 160; ++y)
        for (int x = 120; x < 320; ++x)
            white += image.pixel(x, y).r > 200;
    QVERIFY2(white > 100, qPrintable(QString::number(white)));
    QVERIFY(near(image.pixel(20, 20), {0, 0, 0, 255}));

    // A frame that cannot be read makes no overlay and no entry.
    DrawPlayTimeOverlay("video.mp4", QDir(m_frames).filePath("_frame9.jpg").toUtf8().constData(), 9, "00:00:09");
    DrawPlayTimeOverlay("video.mp4", "", 0, "00:00:00");
    QCOMPARE(g_overlayFiles.size(), std::size_t(1));
}

void CaptureLibraryTest::composedSheetPlacesThumbnails()
{
    // A different colour for each overlay shows not only that a cell is filled but also which
    // overlay landed in it.
    const imaging::Color colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        const QString file = QDir(m_frames).filePath(QString("_frame%1000000.jpg.overlay").arg(i + 1));
        QVERIFY(writeSolidJpeg(file, 1920, 1080, colours[i]));
        g_overlayFiles.push_back(file.toStdString());
    }
    VideoFileInfo info;
    info.width = 1920;
    info.height = 1080;
    info.videoCodec = "h264";
    const std::string path = ComposeContactSheet(2, 2, "clip.mp4", m_sheets.toStdString(), info);
    // The number in the sheet's name may be negative, so the pattern allows a minus sign.
    QVERIFY(QRegularExpression("/img-?[0-9]+\\.jpg$").match(QString::fromStdString(path)).hasMatch());
    QCOMPARE(QFileInfo(QString::fromStdString(path)).absolutePath(), QFileInfo(m_sheets).absoluteFilePath());

    const imaging::Bitmap sheet = imaging::loadImage(path);
    QCOMPARE(sheet.width(), 705);
    QCOMPARE(sheet.height(), 518);
    // Each centre is the cell's origin plus half a thumbnail, 345 / 2 = 172 and 194 / 2 = 97, far
    // from the edges where scaling and JPEG blur the colours.
    const Point centres[4] = {{5 + 172, 120 + 97}, {355 + 172, 120 + 97}, {5 + 172, 319 + 97}, {355 + 172, 319 + 97}};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(sheet.pixel(centres[i].x, centres[i].y), colours[i]), qPrintable(QString::number(i)));
    // Gaps and the header band stay white; the header carries dark text.
    QVERIFY(near(sheet.pixel(352, 200), {255, 255, 255, 255}));
    QVERIFY(near(sheet.pixel(600, 115), {255, 255, 255, 255}));
    int dark = 0;
    for (int y = 10; y < 110; ++y)
        for (int x = 10; x < 300; ++x)
            dark += sheet.pixel(x, y).r < 100;
    QVERIFY(dark > 200);

    // No overlay at all: nothing is saved.
    g_overlayFiles.clear();
    // The frame folder still holds the overlay files, so the empty result shows that the list
    // decides what is composed. The one file counted next is the earlier sheet.
    QCOMPARE(ComposeContactSheet(2, 2, "clip.mp4", m_sheets.toStdString(), info), std::string());
    QCOMPARE(filesIn(m_sheets).size(), 1);
}

void CaptureLibraryTest::captureWithoutVideoStream()
{
    // A missing file and one without video both give no value at all, unlike a readable video that
    // yields no sheet, which gives an empty string.
    QVERIFY(!CaptureContactSheet(1, 3, m_videos.path("audio_only").toLocal8Bit().constData()).has_value());
    QVERIFY(!CaptureContactSheet(1, 3, m_work.filePath("missing.mp4").toLocal8Bit().constData()).has_value());
    QVERIFY(filesIn(m_frames).isEmpty());
}

void CaptureLibraryTest::captureOfZeroFrames()
{
    // The capture must drop this entry even though 0 * 3 asks for no frames; kept, it would count
    // as an overlay of the new capture.
    g_overlayFiles.push_back("left over from an earlier capture");
    const auto sheet = CaptureContactSheet(0, 3, m_videos.path("one_second").toLocal8Bit().constData());
    QCOMPARE(sheet, std::optional<std::string>(std::string()));
    QVERIFY(g_overlayFiles.empty());
    QVERIFY(filesIn(m_frames).isEmpty());
    QVERIFY(filesIn(m_sheets).isEmpty());
}

void CaptureLibraryTest::captureOfNeverDecodingFileEnds()
{
    const QString path = m_videos.path("truncated");
    // The stream is still recognised although no frame decodes, so the capture gets past its check
    // for video and has to give up on the grabs by itself.
    QVERIFY(GetVideoFileInfo(path.toLocal8Bit().constData()).videoCodec == "h264");
    QElapsedTimer timer;
    timer.start();
    const auto sheet = CaptureContactSheet(1, 3, path.toLocal8Bit().constData());
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(sheet, std::optional<std::string>(std::string()));
}

void CaptureLibraryTest::captureWithFewerFramesUsesOneColumn()
{
    // Half a second: every grab is refused, so no overlay and no sheet; a
    // one-second video repeats its only position, giving one overlay per grab.
    QCOMPARE(CaptureContactSheet(2, 2, m_videos.path("half_second").toLocal8Bit().constData()),
             std::optional<std::string>(std::string()));

    const auto sheet = CaptureContactSheet(2, 2, m_videos.path("one_second").toLocal8Bit().constData());
    QVERIFY(sheet && !sheet->empty());
    // All four grabs land on second 1 and write the same frame and overlay file, so the list has
    // four entries while the folder holds only two files.
    QCOMPARE(g_overlayFiles.size(), std::size_t(4));
    QCOMPARE(filesIn(m_frames), (QStringList{"_frame1000000.jpg", "_frame1000000.jpg.overlay"}));
    const imaging::Bitmap image = imaging::loadImage(*sheet);
    QCOMPARE(image.width(), 705);

    // With one overlay fewer than asked, the sheet is a single column.
    g_overlayFiles.pop_back();
    VideoFileInfo info = GetVideoFileInfo(m_videos.path("one_second").toLocal8Bit().constData());
    int columns = 2, rows = 2;
    // Three overlays are fewer than the four asked for, so the layout becomes one column with a
    // row per overlay. The last two arguments are changed in place.
    ChooseSheetLayout(FrameCount(2, 2), g_overlayFiles.size(), columns, rows);
    QCOMPARE(columns, 1);
    QCOMPARE(rows, 3);
    const imaging::Bitmap column = imaging::loadImage(ComposeContactSheet(columns, rows, "a", m_sheets.toStdString(), info));
    QCOMPARE(column.width(), 700);
    // The height of the small thumbnail is rounded down first and then doubled: 345 * 120 / 160
    // gives 258, so 516 and not the 517 that 690 * 3 / 4 would give. The sheet is 3 * 521 + 120 =
    // 1683 high.
    QCOMPARE(column.height(), 3 * (2 * 258 + 5) + 120); // 4:3 picture, 690 x 516 thumbnails
}

QTEST_GUILESS_MAIN(CaptureLibraryTest)
#include "tst_capture_library.moc"
