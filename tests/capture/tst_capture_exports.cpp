// The capture library through its exports, as a caller loads it.

#include "VideoFixtures.h"

#include "PelkinDll.h"

#include "ImagingSession.h"
#include "JpegCodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// The output and temporary folders are set through exports of their own rather than passed to a
// capture, so each capturing test sets both first. All tests share m_work and keep apart by using
// different names inside it.
class CaptureExportsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void snapShot2DoesNothing();
    void networkExportsRefuseWithoutSending();
    void noVideoStreamLeavesBuffer();
    void twoCapturesShareTheFolders();
    void longFolders();

private:
    VideoFixtures m_videos;
    QTemporaryDir m_work;
};

void CaptureExportsTest::initTestCase()
{
    // Captures need the image layer running. When this check fails, Qt Test does not run the test
    // functions.
    QVERIFY(imaging::ImagingSession::start());
}

void CaptureExportsTest::cleanupTestCase()
{
    imaging::ImagingSession::stop();
}

void CaptureExportsTest::snapShot2DoesNothing()
{
    QCOMPARE(vktGetSnapShot2(), false);
}

void CaptureExportsTest::networkExportsRefuseWithoutSending()
{
    // What is refused before any connection (the network paths are tested
    // against the fake server in tst_capture_network_exports).
    const QByteArray video = QFile::encodeName(m_videos.path("one_second"));
    QCOMPARE(vktGetVideoInfoEx(7, "/nonexistent/video.mp4", 9), 4);
    QCOMPARE(vktMorlithSnapshot(9, 7, 3, QFile::encodeName(m_videos.path("audio_only")).constData()), false);
    char reply[PELKIN_REPLY_SIZE];
    // A known pattern instead of zeros, so that even a buffer merely cleared by the export would
    // show in the comparison of all its bytes.
    std::memset(reply, 'r', sizeof reply);
    QCOMPARE(vktMorlithImageUpload(video.constData(), reply), false);
    QCOMPARE(QByteArray(reply, sizeof reply), QByteArray(sizeof reply, 'r'));
}

void CaptureExportsTest::noVideoStreamLeavesBuffer()
{
    QVERIFY(vktSetOutputImagePath(QFile::encodeName(m_work.path()).constData()));
    QVERIFY(vktSetTempImagepath(QFile::encodeName(m_work.filePath("novideo")).constData()));
    char path[PELKIN_IMAGE_PATH_SIZE];
    std::memset(path, 0, sizeof path);
    std::strcpy(path, "caller's text");
    // The call returns true although the file has no picture to capture. The caller can tell only
    // from the buffer, which keeps its earlier text.
    QVERIFY(vktGetSnapShot(1, 3, QFile::encodeName(m_videos.path("audio_only")).constData(), path));
    QCOMPARE(QByteArray(path), QByteArray("caller's text"));
    // The test never creates this folder itself, so its presence shows that the library did.
    QVERIFY(QFileInfo(m_work.filePath("novideo")).isDir());
}

void CaptureExportsTest::twoCapturesShareTheFolders()
{
    const QString out = m_work.filePath("shared-out"), temp = m_work.filePath("shared/temp");
    // Only the output folder is made in advance; the nested temporary folder is left to the
    // library.
    QDir().mkpath(out);
    QVERIFY(vktSetOutputImagePath(QFile::encodeName(out).constData()));
    QVERIFY(vktSetTempImagepath(QFile::encodeName(temp).constData()));
    const QByteArray video = QFile::encodeName(m_videos.path("one_second"));
    char first[PELKIN_IMAGE_PATH_SIZE] = {}, second[PELKIN_IMAGE_PATH_SIZE] = {};
    QVERIFY(vktGetSnapShot(1, 1, video.constData(), first));
    QTest::qWait(5); // sheets are named after the millisecond tick
    QVERIFY(vktGetSnapShot(1, 1, video.constData(), second));
    QCOMPARE(QFileInfo(QFile::decodeName(first)).absolutePath(), QFileInfo(out).absoluteFilePath());
    QCOMPARE(QFileInfo(QFile::decodeName(second)).absolutePath(), QFileInfo(out).absoluteFilePath());
    QVERIFY(QByteArray(first) != QByteArray(second));
    // Each capture leaves a sheet of its own, but both use the same frame names, so the temporary
    // folder holds one set of frame files instead of two.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
    QCOMPARE(QDir(temp).entryList(QDir::Files, QDir::Name),
             (QStringList{"_frame1000000.jpg", "_frame1000000.jpg.overlay"}));
}

void CaptureExportsTest::longFolders()
{
    // Folders far beyond the old fixed buffers: the frames are still written,
    // and a sheet path that does not fit the caller's buffer comes back empty
    // instead of cut short, and the sheet nobody was told of is removed.
    QString temp = m_work.filePath("long-temp");
    QString out = m_work.filePath("long-out");
    // The path grows by many short components, since file systems limit the length of a single
    // name. Each pass adds 10 characters, which take 24 bytes in UTF-8, so the byte length is well
    // above the 600 counted here.
    while (temp.size() < 600)
        temp += "/프레임_폴더_이름";
    while (out.size() < 300)
        out += "/출력";
    QDir().mkpath(out);
    QVERIFY(vktSetOutputImagePath(QFile::encodeName(out).constData()));
    QVERIFY(vktSetTempImagepath(QFile::encodeName(temp).constData()));
    // The eight extra bytes are a guard zone: they must still hold 'x' afterwards, which shows
    // that nothing was written past the size the library may use.
    char path[PELKIN_IMAGE_PATH_SIZE + 8];
    std::memset(path, 'x', sizeof path);
    QVERIFY(vktGetSnapShot(1, 1, QFile::encodeName(m_videos.path("one_second")).constData(), path));
    QCOMPARE(path[0], '\0');
    QCOMPARE(QByteArray(path + PELKIN_IMAGE_PATH_SIZE, 8), QByteArray(8, 'x'));
    QVERIFY(QFileInfo::exists(temp + "/_frame1000000.jpg.overlay"));
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(CaptureExportsTest)
#include "tst_capture_exports.moc"
