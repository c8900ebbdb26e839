// The capture report: frames grabbed into the user's private frame folder,
// uploaded as editor images and reported, against the fake server.

#include "VideoFixtures.h"

#include "CaptureReport.h"
#include "LibraryConfig.h"
#include "ProcessState.h"

#include "FakeHttpServer.h"
#include "NetworkTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace capture;

namespace {

constexpr const char *kImagePath = "/editor/insert_imageNew.php";
constexpr const char *kReportPath = "/rqdv/capture.php";

// Asks the library for the folder instead of repeating the path here. It comes without a closing
// slash, unlike the wrapper's frameFolder.
QString frameFolder()
{
    return QString::fromStdString(ReportFrameFolderPath());
}

// Uses lstat(), so a link would be judged itself and not its target. The mask keeps the permission
// bits: 040700 for a folder gives 0700. A failure gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

} // namespace

// Runs CaptureAndReportSnapshot() from start to end: the frame folder is emptied, frames are
// grabbed into it, each is posted to the image service, and the usable replies are gathered into
// one report. Tokenize() and ImageEntryOfReply(), which turn a reply into a report entry, are
// checked by themselves first. The tests share one real frame folder on disk, which init() does
// not clear, so a test that puts links or subfolders there has to remove them again.
class CaptureReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void tokens_data();
    void tokens();
    void imageEntries_data();
    void imageEntries();

    void framesAreUploadedAndReported();
    void badRepliesAreLeftOut();
    void noReportWhenNothingWasUploaded();
    void noVideoStreamSendsNothing();
    void zeroFramesSendNothing();
    void folderIsPrivateAndOnlyRegularFilesGo();
    void linkedFolderIsRefused();

private:
    VideoFixtures m_videos;
    fakehttp::Server m_server;
    // Kept as a member so that c_str() stays valid in every test.
    std::string m_long;
};

// The last check guards more than the location: linkedFolderIsRefused() deletes this folder with
// all its contents, and a failure here stops the run before that.
void CaptureReportTest::initTestCase()
{
    QVERIFY(m_server.start());
    m_long = QFile::encodeName(m_videos.path("long")).toStdString();
    QVERIFY(!m_long.empty());
    // Inside the test's own cache folder (tests/run-isolated.sh).
    QVERIFY(frameFolder().startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
}

void CaptureReportTest::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    LibraryConfig::instance().load(std::string());
    // Both services are the same fake server and are told apart by path. No image route is set
    // here; tests that expect uploads set their own.
    LibraryConfig::instance().set("hosts/morlith_image", m_server.origin().toStdString());
    LibraryConfig::instance().set("hosts/morlith_service", m_server.origin().toStdString());
    m_server.route("POST", kReportPath, fakehttp::Reply::text("ok"));
}

void CaptureReportTest::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << "u^f.jpg^1x2" << QStringList{"u", "f.jpg", "1x2"};
    // A run of separators counts as one and leading ones are skipped, so an empty field vanishes
    // and the tokens after it move up.
    QTest::newRow("runs and leading separators") << "^^u^^f.jpg^^a^b" << QStringList{"u", "f.jpg", "a", "b"};
    QTest::newRow("trailing") << "u^" << QStringList{"u"};
    QTest::newRow("only separators") << "^^^" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void CaptureReportTest::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const std::string &token : Tokenize(text.toStdString(), "^"))
        got << QString::fromStdString(token);
    QCOMPARE(got, expected);
}

void CaptureReportTest::imageEntries_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("json"); // empty: left out
    // The third token holds up to four numbers joined by "x". The third is the width and the
    // fourth the height: 1920x1080x640x360 gives 640 and 360.
    QTest::newRow("four sizes") << "u^f.jpg^1920x1080x640x360"
                                << R"({"height":"360","img_filename":"f.jpg","img_size":"1920x1080x640x360","img_url":"u","width":"640"})";
    // Without a fourth number the entry is still made, with an empty height.
    QTest::newRow("three sizes") << "u^f.jpg^1920x1080x640"
                                 << R"({"height":"","img_filename":"f.jpg","img_size":"1920x1080x640","img_url":"u","width":"640"})";
    // Two numbers leave no width, so there is no entry.
    QTest::newRow("two sizes") << "u^f.jpg^640x480" << "";
    QTest::newRow("two tokens") << "u^f.jpg" << "";
    // The tokens are u, f.jpg, a, b, c and d. The third is "a", which holds no sizes, so the reply
    // is left out.
    QTest::newRow("runs of separators") << "u^^f.jpg^^a^b^c^d" << "";
}

void CaptureReportTest::imageEntries()
{
    QFETCH(QString, reply);
    QFETCH(QString, json);
    const std::optional<Json::Value> entry = ImageEntryOfReply(reply.toStdString());
    QCOMPARE(entry.has_value(), !json.isEmpty());
    if (entry) {
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        for (const QString &key : object.keys())
            QCOMPARE(QString::fromStdString((*entry)[key.toStdString()].asString()), object.value(key).toString());
        // The loop finds missing or wrong fields; the count finds extra ones.
        QCOMPARE(int(entry->size()), object.size());
    }
}

void CaptureReportTest::framesAreUploadedAndReported()
{
    // Atomic because the handler may run on another thread than the test, which is busy in the
    // capture call.
    std::atomic<int> uploads{0};
    m_server.route("POST", kImagePath, [&](const fakehttp::Request &) {
        const int n = ++uploads;
        // Numbers the replies so that their order can be checked: the first has height 361. The
        // "||" after "50%" must be gone from the reported address.
        return chunkedText("http://img/" + QByteArray::number(n) + "?a=1&b=50%||^f" + QByteArray::number(n) +
                           ".jpg^1920x1080x640x36" + QByteArray::number(n));
    });
    // The report's body is sent as it is: "&" and "%" from the image service
    // reach the report service unchanged.
    QVERIFY(CaptureAndReportSnapshot(-12, 9000000001LL, 3, m_long.c_str()));

    const QStringList frames = QDir(frameFolder()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    // Fewer than three frames are fine, because grabs that choose the same position share one
    // file.
    QVERIFY(!frames.isEmpty() && frames.size() <= 3);
    const QList<fakehttp::Request> sent = m_server.requestsTo(kImagePath);
    QCOMPARE(sent.size(), frames.size());
    for (int i = 0; i < sent.size(); ++i) {
        // The picture is the third part of the upload form, hence index 2.
        const fakehttp::MultipartPart file = sent[i].multipartParts().value(2);
        // Uploads go in the order of the file names.
        QCOMPARE(QFileInfo(QFile::decodeName(file.fileName)).fileName(), frames[i]);
        // FF D8 are the first two bytes of a JPEG picture.
        QVERIFY(file.body.startsWith("\xFF\xD8"));
    }

    const QList<fakehttp::Request> reports = m_server.requestsTo(kReportPath);
    QCOMPARE(reports.size(), 1);
    const QByteArray body = reports[0].body;
    // Here the two numbers are bare JSON numbers, while the image fields are strings.
    QVERIFY(body.startsWith("json={\"bbs_no\":-12,\"file_no\":9000000001,\"image_data\":[{\"height\":\"361\","));
    QVERIFY(body.endsWith("}]}\n"));
    // Skips the five characters of "json=".
    const QJsonArray images = QJsonDocument::fromJson(body.mid(5)).object().value("image_data").toArray();
    QCOMPARE(images.size(), frames.size());
    QCOMPARE(images[0].toObject().value("img_url").toString(), QString("http://img/1?a=1&b=50%"));
    QVERIFY(body.contains("\"img_url\":\"http://img/1?a=1&b=50%\""));
    QCOMPARE(images[0].toObject().value("width").toString(), QString("640"));

    // The frames stay until the next call; no play-time copies were made.
    QVERIFY(QDir(frameFolder()).entryList({"*.overlay"}, QDir::Files).isEmpty());
    QVERIFY(g_ffmpegWrapper.callback == nullptr);
    QCOMPARE(QString::fromStdString(g_ffmpegWrapper.frameFolder), frameFolder() + "/");
}

void CaptureReportTest::badRepliesAreLeftOut()
{
    std::atomic<int> uploads{0};
    m_server.route("POST", kImagePath, [&](const fakehttp::Request &) {
        // The first reply has two sizes and makes no entry; later ones have four and do.
        return ++uploads == 1 ? chunkedText("u^f.jpg^640x480") : chunkedText("u^g.jpg^1x2x3x4");
    });
    QVERIFY(CaptureAndReportSnapshot(1, 2, 3, m_long.c_str()));
    const int uploaded = m_server.requestsTo(kImagePath).size();
    // value(0) gives an empty request when no report was sent, so the body can be tested without
    // an index check.
    const QByteArray body = m_server.requestsTo(kReportPath).value(0).body;
    if (uploaded == 1) {
        // Every frame landed on one position: its one reply was left out.
        QVERIFY(body.isEmpty());
        QSKIP("all three grabs chose one position");
    }
    const QJsonArray images = QJsonDocument::fromJson(body.mid(5)).object().value("image_data").toArray();
    // One entry less than uploads: three uploads give two entries.
    QCOMPARE(images.size(), uploaded - 1);
    QCOMPARE(images[0].toObject().value("img_filename").toString(), QString("g.jpg"));
}

void CaptureReportTest::noReportWhenNothingWasUploaded()
{
    m_server.route("POST", kImagePath, chunkedText(QByteArray()));
    QVERIFY(!CaptureAndReportSnapshot(1, 2, 2, m_long.c_str()));
    // At least one, since the number of frames depends on the positions chosen.
    QVERIFY(m_server.requestsTo(kImagePath).size() >= 1);
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 0);

    // Only "||" is nothing as well.
    m_server.clearRequests();
    // The marks are stripped from the reply, which leaves an empty text.
    m_server.route("POST", kImagePath, chunkedText("||||"));
    QVERIFY(!CaptureAndReportSnapshot(1, 2, 1, m_long.c_str()));
    QCOMPARE(m_server.requestsTo(kReportPath).size(), 0);
}

void CaptureReportTest::noVideoStreamSendsNothing()
{
    QVERIFY(QDir().mkpath(frameFolder()));
    // Put there to show that the folder is emptied even when the video then turns out to be
    // unusable.
    QFile stale(frameFolder() + "/_frame1000000.jpg");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QVERIFY(!CaptureAndReportSnapshot(1, 2, 3, QFile::encodeName(m_videos.path("audio_only")).constData()));
    QVERIFY(!CaptureAndReportSnapshot(1, 2, 3, "/nonexistent/video.mp4"));
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(QDir(frameFolder()).entryList(QDir::Files).isEmpty()); // emptied before the facts are read
}

void CaptureReportTest::zeroFramesSendNothing()
{
    // Uploads would succeed if any were made, so the zero count below comes from the frame number
    // alone.
    m_server.route("POST", kImagePath, chunkedText("u^f.jpg^1x2x3x4"));
    QVERIFY(!CaptureAndReportSnapshot(1, 2, 0, m_long.c_str()));
    QVERIFY(!CaptureAndReportSnapshot(1, 2, -4, m_long.c_str()));
    QCOMPARE(m_server.requestCount(), 0);
}

void CaptureReportTest::folderIsPrivateAndOnlyRegularFilesGo()
{
    const QString folder = frameFolder();
    QVERIFY(QDir().mkpath(folder));
    // Qt writes permissions as four hex digits for owner, user, group and others, so 0x7755 is
    // mode 0755. It starts too open on purpose, and the capture call must narrow it to 0700.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    // A folder and a link with names that end like a frame's, so a choice by name alone would pick
    // them up.
    QVERIFY(QDir().mkpath(folder + "/kept-folder.jpg"));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.jpg");
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    targetFile.write("not a frame");
    targetFile.close();
    QVERIFY(QFile::link(target, folder + "/link.jpg"));
    QFile old(folder + "/old.txt");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();

    m_server.route("POST", kImagePath, chunkedText("u^f.jpg^1x2x3x4"));
    QVERIFY(CaptureAndReportSnapshot(1, 2, 1, m_long.c_str()));
    QCOMPARE(modeOf(folder), 0700);
    // Emptying removes regular files but leaves the subfolder and the link, and does not reach
    // through the link to its target.
    QVERIFY(!QFileInfo::exists(folder + "/old.txt"));
    QVERIFY(QFileInfo(folder + "/kept-folder.jpg").isDir());
    QVERIFY(QFileInfo(folder + "/link.jpg").isSymLink());
    QVERIFY(QFileInfo::exists(target));
    // Only the grabbed frame was uploaded: neither the folder nor the link.
    QCOMPARE(m_server.requestsTo(kImagePath).size(), 1);
    // Removes the link, not its target, so that later tests find neither of the two odd entries.
    QVERIFY(QFile::remove(folder + "/link.jpg"));
    QVERIFY(QDir(folder + "/kept-folder.jpg").removeRecursively());
}

void CaptureReportTest::linkedFolderIsRefused()
{
    const QString folder = frameFolder();
    // The real folder has to go first, because a link cannot be made at a path that is taken.
    QVERIFY(QDir(folder).removeRecursively());
    QTemporaryDir elsewhere;
    QFile victim(elsewhere.filePath("victim.jpg"));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.close();
    QVERIFY(QFile::link(elsewhere.path(), folder));
    QVERIFY(!CaptureAndReportSnapshot(1, 2, 1, m_long.c_str()));
    // The file behind the link survives: the call gave up before emptying anything.
    QVERIFY(QFileInfo::exists(elsewhere.filePath("victim.jpg")));
    QCOMPARE(m_server.requestCount(), 0);
    // Deletes the link itself, so the next run can make a real folder at this path.
    QVERIFY(QFile::remove(folder));
}

QTEST_GUILESS_MAIN(CaptureReportTest)
#include "tst_capture_report.moc"
