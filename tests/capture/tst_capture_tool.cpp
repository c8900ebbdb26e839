// The capture tool end to end: its command line, the JSON line, the exit
// codes, the files it leaves, its crash report and the library's exports.

#include "ToolRunner.h"
#include "VideoFixtures.h"

#include "CrashReport.h"
#include "DeliverableNames.h"

#include "ImagingSession.h"
#include "JpegCodec.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <csignal>

namespace {

// Qt gives a child process its arguments in this same encoding, so paths in the expected line can
// be compared with the tool's output byte for byte.
QByteArray bytes(const QString &text)
{
    return QFile::encodeName(text);
}

// Builds the whole expected line with its closing newline, so a test compares the complete output
// and not just parts of it. The image name cannot be foretold, so callers pass what imageOf found
// in the output, or an empty text when no sheet is expected.
QByteArray successLine(const QByteArray &image, const QString &out, const QString &temp, const QString &video,
                       int x, int y)
{
    // Backslashes are doubled before quotes are escaped. In the other order a quote would first
    // become backslash and quote, and that new backslash would then be doubled too.
    auto quoted = [](QByteArray text) { return text.replace("\\", "\\\\").replace("\"", "\\\""); };
    return "{\"code\":\"SUCESS\",\"image\":\"" + quoted(image) + "\",\"out_dir\":\"" + quoted(bytes(out))
           + "\",\"temp_dir\":\"" + quoted(bytes(temp)) + "\",\"video_file\":\"" + quoted(bytes(video))
           + "\",\"x_count\":" + QByteArray::number(x) + ",\"y_count\":" + QByteArray::number(y) + "}\n";
}

// The "image" member of a success line.
QByteArray imageOf(const QByteArray &line)
{
    // Stops at the first quote and undoes no escapes, so it suits image paths without quotes or
    // backslashes. With no match the capture is empty, the same as for an empty image member.
    const QRegularExpression image("\"image\":\"([^\"]*)\"");
    return image.match(QString::fromUtf8(line)).captured(1).toUtf8();
}

} // namespace

// The tests share one prepared tool, one set of videos and one work folder that lives for the
// whole run. Each test therefore uses its own names below the work folder, so files left by one
// cannot upset the file counts of another.
class CaptureToolTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void argumentErrors_data();
    void argumentErrors();
    void imagingStartFailure();
    void oneByThreeSheet();
    void countsAsRead_data();
    void countsAsRead();
    void videoWithoutVideoStream();
    void koreanAndBackslashPaths();
    void crashReportAfterSegfault();
    void reportNames_data();
    void reportNames();
    void exactlyEightExports();

private:
    VideoFixtures m_videos;
    ToolRunner m_tool;
    QTemporaryDir m_work;
};

void CaptureToolTest::initTestCase()
{
    // Has to come first, as the other tests ask m_tool for the program and its folder. When a
    // check fails here, Qt Test runs none of the tests.
    QVERIFY(m_tool.prepare());
    // The tests decode sheets and overlays in their own process, apart from whatever the tool
    // starts in its own.
    QVERIFY(imaging::ImagingSession::start());
}

void CaptureToolTest::argumentErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    // One argument short of the five the other tests pass: the video is missing.
    QTest::newRow("four") << QStringList{"1", "3", "out", "tempfolder"};
}

void CaptureToolTest::argumentErrors()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    // The row "four" names its temporary folder by a relative path. With this working directory it
    // would appear below m_work, where the last check looks for it.
    process.setWorkingDirectory(m_work.path());
    process.start(m_tool.program(), arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.readAllStandardOutput(), QByteArray("{\"code\":\"ERROR_ARG\"}\n"));
    // A process status keeps only the low eight bits, so a return value of -1 would also be seen
    // here as 255.
    QCOMPARE(process.exitCode(), 255);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    // The library was not called: the temporary folder was not made.
    QVERIFY(!QFileInfo::exists(m_work.filePath("tempfolder")));
}

void CaptureToolTest::imagingStartFailure()
{
    // A font configuration without fonts: text cannot be drawn.
    const QString config = m_work.filePath("nofonts.conf");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file names no font folder, so the fonts installed on the machine stay out of reach. The
    // cache folder lies in the work folder, which is removed after the run.
    file.write("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + bytes(m_work.filePath("fccache"))
               + "</cachedir></fontconfig>\n");
    // Closing writes out the buffered text; the tool has to find the complete file when it starts.
    file.close();
    // Starts from the full system environment and changes one variable for the child only, so the
    // test process keeps its own fonts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", config);
    const QString temp = m_work.filePath("gdi-temp");
    const ToolRun run = m_tool.run({"1", "3", m_work.path(), temp, m_videos.path("one_second")}, environment);
    QCOMPARE(run.out, QByteArray("{\"code\":\"ERROR_GDI_INIT\"}\n"));
    QCOMPARE(run.exitCode, 255);
    // The arguments are complete here, so the missing folder shows that the drawing check comes
    // before the temporary folder is made.
    QVERIFY(!QFileInfo::exists(temp));
}

void CaptureToolTest::oneByThreeSheet()
{
    const QString video = m_videos.path("hd");
    QVERIFY(!video.isEmpty());
    const QString out = m_work.filePath("sheet-out"), temp = m_work.filePath("sheet-temp");
    // Only the output folder is made here. The temporary one is left to the tool, and the frames
    // found in it later show that it was made.
    QVERIFY(QDir().mkpath(out));
    const ToolRun run = m_tool.run({"1", "3", out, temp, video});
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // FFmpeg's warnings (the scaler's "deprecated pixel format used" for
    // each frame) stay out of standard error.
    QVERIFY2(!run.err.contains("deprecated pixel format") && !run.err.contains("[swscaler"), run.err.constData());

    const QByteArray image = imageOf(run.out);
    // The image name comes from the output itself, so this line checks all the other members; the
    // pattern below checks the name.
    QCOMPARE(run.out, successLine(image, out, temp, video, 1, 3));
    // The folder is escaped because a path may hold characters with a meaning in a pattern, such
    // as a dot. The number in the name may be negative.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(out) + "/img-?[0-9]+\\.jpg$")
                 .match(QString::fromUtf8(image)).hasMatch(), image.constData());
    const imaging::Bitmap sheet = imaging::loadImage(image.toStdString());
    QCOMPARE(sheet.width(), 700);
    QCOMPARE(sheet.height(), 1299);
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);

    // Every frame has its play-time copy beside it, and nothing else is there.
    const QStringList files = QDir(temp).entryList(QDir::Files, QDir::Name);
    // Three cells give at most three frames, each with one copy, hence six files. Fewer are
    // accepted, but not none.
    QVERIFY(!files.isEmpty() && files.size() <= 6);
    QCOMPARE(files.size() % 2, 0);
    // Sorting by name puts a frame directly before its copy, because the shorter name is the
    // beginning of the longer one. The even count checked above keeps files[i + 1] in range.
    for (int i = 0; i < files.size(); i += 2) {
        QVERIFY2(QRegularExpression("^_frame[1-3]000000\\.jpg$").match(files[i]).hasMatch(), qPrintable(files[i]));
        QCOMPARE(files[i + 1], files[i] + ".overlay");
        const imaging::Bitmap overlay = imaging::loadImage(QDir(temp).filePath(files[i + 1]).toStdString());
        QCOMPARE(overlay.width(), 1920);
        QCOMPARE(overlay.height(), 1080);
    }
}

// Each row gives the two counts as typed and as the JSON line must report them. No row yields a
// sheet: the products are 0, -3, 0, 0 and 40000.
void CaptureToolTest::countsAsRead_data()
{
    QTest::addColumn<QString>("xText");
    QTest::addColumn<QString>("yText");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("not a number") << "abc" << "3" << 0 << 3;
    QTest::newRow("blank and sign") << "  -1" << "3" << -1 << 3;
    // Reading stops at the first character that is not a decimal digit: "0x5" gives 0 and "7rows"
    // gives 7.
    QTest::newRow("digits then text") << "0x5" << "7rows" << 0 << 7;
    // A value too large for an int is held at the largest int and does not wrap around.
    QTest::newRow("beyond 32 bits") << "99999999999" << "0" << 2147483647 << 0;
    // 200 times 200 is 40000, above 32767, the largest signed 16-bit number. Each count is still
    // reported unchanged.
    QTest::newRow("product beyond 16 bits") << "200" << "200" << 200 << 200;
}

// Counts that give no sheet are no error for the tool: it exits with 0, reports success with an
// empty image and leaves no file. The rows can share their folders because none of them writes
// into them.
void CaptureToolTest::countsAsRead()
{
    QFETCH(QString, xText);
    QFETCH(QString, yText);
    QFETCH(int, x);
    QFETCH(int, y);
    const QString video = m_videos.path("one_second");
    const QString out = m_work.filePath("counts-out"), temp = m_work.filePath("counts-temp");
    QDir().mkpath(out);
    const ToolRun run = m_tool.run({xText, yText, out, temp, video});
    QCOMPARE(run.out, successLine("", out, temp, video, x, y));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QDir(temp).entryList(QDir::Files).isEmpty());
    QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
}

void CaptureToolTest::videoWithoutVideoStream()
{
    const QString video = m_videos.path("audio_only");
    const QString out = m_work.filePath("audio-out"), temp = m_work.filePath("audio-temp");
    const ToolRun run = m_tool.run({"1", "3", out, temp, video});
    QCOMPARE(run.out, successLine("", out, temp, video, 1, 3));
    QCOMPARE(run.exitCode, 0);
    // Unlike after an argument error, the temporary folder exists here although no frame could be
    // stored in it.
    QVERIFY(QFileInfo(temp).isDir());
}

void CaptureToolTest::koreanAndBackslashPaths()
{
    const QString root = m_work.filePath("자료");
    // The temporary folder lies two levels below root and neither level is made here, so the tool
    // has to create the whole chain.
    const QString out = root + "/출력", temp = root + "/임시/프레임";
    // The doubled backslash in the source is a single one in the name; on Linux it is an ordinary
    // character and no separator.
    const QString video = root + "/여름\\휴가.mp4";
    // Making the output folder also makes root, which must exist before the video can be copied
    // into it.
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QFile::copy(m_videos.path("one_second"), video));

    const ToolRun run = m_tool.run({"1", "1", out, temp, video});
    QCOMPARE(run.exitCode, 0);
    const QByteArray image = imageOf(run.out);
    QVERIFY(!image.isEmpty());
    // Korean bytes unescaped, the backslash doubled.
    QVERIFY(run.out.contains("\"video_file\":\"" + bytes(root) + "/여름\\\\휴가.mp4\""));
    QCOMPARE(run.out, successLine(image, out, temp, video, 1, 1));
    QVERIFY(QFileInfo::exists(QFile::decodeName(image)));
    QVERIFY(QFileInfo::exists(temp + "/_frame1000000.jpg.overlay"));
}

void CaptureToolTest::crashReportAfterSegfault()
{
    // A long video and forty rows keep the tool busy, so that the signal arrives before the
    // capture is done.
    const QString video = m_videos.path("long");
    const QString out = m_work.filePath("crash-out"), temp = m_work.filePath("crash-temp");
    QDir().mkpath(out);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    // The process is started directly and not through m_tool.run, because its process id is needed
    // while it still runs.
    QProcess process;
    process.start(m_tool.program(), {"1", "40", out, temp, video});
    QVERIFY(process.waitForStarted());
    // Strike while the capture is running, once its first frame is written.
    QElapsedTimer timer;
    timer.start();
    while (QDir(temp).entryList({"_frame*.jpg"}, QDir::Files).isEmpty() && timer.elapsed() < 20000)
        QTest::qWait(20);
    // Tells a found frame from a wait that ran out, so the signal is sent only to a tool that has
    // begun its capture.
    QVERIFY(timer.elapsed() < 20000);
    ::kill(pid_t(process.processId()), SIGSEGV);
    QVERIFY(process.waitForFinished(20000));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // For a process ended by a signal, Qt gives the signal number as the exit code. The tool must
    // therefore still die of the signal after writing its report.
    QCOMPARE(process.exitCode(), SIGSEGV);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());

    const QStringList reports = QDir(m_tool.folder()).entryList({"*.dmp"}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    // Month and day must not start with a zero, while the time parts may be a plain 0, as just
    // after midnight.
    const QRegularExpression pattern("^Pelkin-(\\d{4})-([1-9]\\d?)-([1-9]\\d?) (\\d{1,2})_(\\d{1,2})_(\\d{1,2})\\.dmp$");
    const QRegularExpressionMatch match = pattern.match(reports.first());
    QVERIFY2(match.hasMatch(), qPrintable(reports.first()));
    const QDateTime stamp(QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
                          QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()));
    // The file name holds whole seconds only, so the milliseconds are cut from the lower bound as
    // well. Otherwise a stamp could seem older than the start.
    QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(stamp.toString()));

    QFile report(QDir(m_tool.folder()).filePath(reports.first()));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    QVERIFY(text.contains("signal: 11 (SIGSEGV)"));
    QVERIFY(text.contains("fault address: 0x"));
    QVERIFY(text.contains("backtrace:\n"));
    QVERIFY(text.contains("libPelkinDll.so"));
    // The report lies in the tool's own folder, not in the work folder, so it is removed here to
    // keep the count at one next time.
    QVERIFY(QFile::remove(report.fileName()));
}

void CaptureToolTest::reportNames_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("stamp"); // year, month, day, hour, minute, second
    QTest::addColumn<QString>("name");
    QTest::newRow("no leading zeros") << 300 << QStringList{"2018", "5", "3", "14", "7", "9"}
                                      << "/opt/tool/Pelkin-2018-5-3 14_7_9.dmp";
    QTest::newRow("two digits") << 300 << QStringList{"2026", "12", "21", "0", "59", "10"}
                                << "/opt/tool/Pelkin-2026-12-21 0_59_10.dmp";
    // The full name has 36 characters and needs 37 bytes with its end mark, so 20 bytes cannot
    // hold it. The empty name marks the expected refusal.
    QTest::newRow("does not fit") << 20 << QStringList{"2018", "5", "3", "14", "7", "9"} << "";
}

void CaptureToolTest::reportNames()
{
    QFETCH(int, size);
    QFETCH(QStringList, stamp);
    QFETCH(QString, name);
    // Filled with a visible character, so that a missing end mark shows up in the last check.
    QByteArray buffer(size, 'x');
    const bool fits = crashreport::formatReportName(buffer.data(), std::size_t(size), "/opt/tool/Pelkin",
                                                    stamp[0].toInt(), stamp[1].toInt(), stamp[2].toInt(),
                                                    stamp[3].toInt(), stamp[4].toInt(), stamp[5].toInt());
    QCOMPARE(fits, !name.isEmpty());
    if (fits)
        QCOMPARE(QString::fromUtf8(buffer.constData()), name);
    // Holds for the refused name too: qstrnlen returns the full size when it finds no zero byte,
    // so a smaller result proves an end mark inside the buffer.
    QCOMPARE(int(qstrnlen(buffer.constData(), uint(size))) < size, true);
}

void CaptureToolTest::exactlyEightExports()
{
    QProcess nm;
    // Lists the dynamic symbols the library itself defines, leaving out those it merely uses from
    // other libraries.
    nm.start("nm", {"-D", "--defined-only", QDir(DELIVERY_DIR).filePath(deliverable::CaptureLibrary)});
    QVERIFY(nm.waitForFinished(20000));
    QCOMPARE(nm.exitCode(), 0);
    QSet<QString> names;
    // The name is the last piece of each line. nm prints C++ names in their mangled form here, so
    // the plain names below match only functions with C linkage.
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names.insert(line.split(' ', Qt::SkipEmptyParts).last());
    const QSet<QString> expected{"vktSetOutputImagePath", "vktSetTempImagepath", "vktGetSnapShot",
                                 "vktGetSnapShot2",       "vktGetVideoInfoEx",   "vktVideoInfoFeedback",
                                 "vktMorlithSnapshot",    "vktMorlithImageUpload"};
    // Comparing sets ignores the order but fails on a missing name as well as on an additional
    // one.
    QCOMPARE(names, expected);
}

int main(int argc, char *argv[])
{
    // Paths with Korean characters need a UTF-8 locale to reach the tool intact.
    qputenv("LC_ALL", "C.UTF-8");
    // The locale must be set before this object exists, since Qt takes it over on creation. Tools
    // started later inherit the variable.
    QCoreApplication app(argc, argv);
    CaptureToolTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_tool.moc"
