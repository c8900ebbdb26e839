// The frame-extraction dialog with the real capture tool on generated clips
// and with scripted stand-in tools for arguments, time-outs and bad output.

#include "ExtractSnapshotDialog.h"
#include "FileTree.h"
#include "RecordingSiteControl.h"
#include "VideoFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Runs the frame-extraction dialog against the real capture tool and against shell scripts that
// play its part, then checks the returned image tags, the recorded uploads and the files left on
// disk. Each run takes the next snap_number and works in two folders named after it: stemp
// receives the tool's frames, shot the frames that were moved for upload. Tool program and
// time-out are static settings of the dialog, which init() resets before each test along with the
// control. A test that looks into a run's folders must therefore read snapNumber() before it
// starts the dialog.
QString dataFolder()
{
    return QStandardPaths::standardLocations(QStandardPaths::DataLocation).value(0);
}

int snapNumber()
{
    // A new QSettings on each call picks up the number the dialog has stored meanwhile.
    return QSettings().value(QStringLiteral("snap_number"), 0).toInt();
}

void touch(const QString &path)
{
    QVERIFY(QFileInfo(writeFile(QFileInfo(path).absolutePath(), QFileInfo(path).fileName())).isFile());
}

QStringList fileNames(const QString &folder)
{
    // Hidden files are listed too, so a leftover cannot escape the comparison.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class ExtractSnapshotDialogTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;
    VideoFixtures videos;
    // Replaced before each test, so uploads are counted from 1 again.
    QSharedPointer<RecordingSiteControl> control;

    // A stand-in capture tool: a shell script with the given body. It gets
    // the five arguments as $1..$5.
    QString scriptedTool(const QString &name, const QString &body)
    {
        const QString path = work.filePath(name + QStringLiteral(".sh"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        // Closed before use: the system refuses to run a file that is still open for writing, and
        // the script might not be flushed.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The usual well-behaved output: two frames and a play-time copy in the
    // temporary folder, the sheet in the output folder, one JSON line.
    static QString framesAndSheet(const QString &prefix)
    {
        // arg() fills each %1 with the prefix and leaves printf's %s alone. With prefix f the
        // script makes f_1.jpg and f_2.JPG as frames, f_1.jpg.overlay and f.png as files to be
        // left behind, and sheet.jpg in the output folder $3.
        return QStringLiteral("mkdir -p \"$4\"; : > \"$4/%1_1.jpg\"; : > \"$4/%1_2.JPG\"; "
                              ": > \"$4/%1_1.jpg.overlay\"; : > \"$4/%1.png\"; : > \"$3/sheet.jpg\"; "
                              "printf '{\"code\":\"SUCESS\",\"image\":\"%s\"}\\n' \"$3/sheet.jpg\"")
            .arg(prefix);
    }

    QSharedPointer<CONTENT_DATA> itemWithFiles(const QStringList &paths)
    {
        auto item = QSharedPointer<CONTENT_DATA>::create();
        for (const QString &path : paths) {
            auto file = QSharedPointer<FILE_DATA>::create();
            file->path = path;
            file->name = QFileInfo(path).fileName();
            file->size = QFileInfo(path).size();
            item->files << file;
        }
        return item;
    }

    // Runs one dialog for the item with the recording control.
    QStringList run(QSharedPointer<CONTENT_DATA> item, int count = 3)
    {
        ExtractSnapshotDialog dialog(item, count);
        // The control must be in place before exec(), since the frames are uploaded through it
        // during the run.
        dialog.setSiteControl(control);
        dialog.exec();
        return dialog.htmlList;
    }

    QString runFolder(const QString &kind, int run) const
    {
        // Run 8 of kind shot gives shot/8 below the data folder.
        return QStringLiteral("%1/%2/%3").arg(dataFolder(), kind).arg(run);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        ExtractSnapshotDialog::setToolTimeoutMs(ExtractSnapshotDialog::DefaultToolTimeoutMs);
    }
    void init()
    {
        control = QSharedPointer<RecordingSiteControl>::create();
        // Both settings outlive the dialog they were made for, so a script or a short time-out
        // would reach the next test.
        ExtractSnapshotDialog::setToolProgram(QString());
        ExtractSnapshotDialog::setToolTimeoutMs(ExtractSnapshotDialog::DefaultToolTimeoutMs);
    }

    // Must run first: only the first dialog of a process empties the folders.
    void firstDialogEmptiesCaptureFoldersLaterOnesDoNot()
    {
        touch(dataFolder() + QStringLiteral("/shot/7/old.jpg"));
        touch(dataFolder() + QStringLiteral("/stemp/7/old.jpg"));
        {
            // Building and destroying the dialog is enough; exec() is not called, so the cleaning
            // does not belong to a run.
            ExtractSnapshotDialog first(itemWithFiles({}), 3);
        }
        QVERIFY(QDir(dataFolder() + QStringLiteral("/shot")).isEmpty());
        QVERIFY(QDir(dataFolder() + QStringLiteral("/stemp")).isEmpty());

        touch(dataFolder() + QStringLiteral("/shot/7/old.jpg"));
        {
            ExtractSnapshotDialog second(itemWithFiles({}), 3);
        }
        QVERIFY(QFileInfo::exists(dataFolder() + QStringLiteral("/shot/7/old.jpg")));
    }

    void itemWithoutVideoStillCountsARun()
    {
        const QString notes = work.filePath(QStringLiteral("notes.txt"));
        touch(notes);
        const int before = snapNumber();
        QVERIFY(run(itemWithFiles({notes})).isEmpty());
        // The number advances even without a video, so the next run still gets folders of its own.
        QCOMPARE(snapNumber(), before + 1);
        QVERIFY(QFileInfo(runFolder("shot", before + 1)).isDir());
        QVERIFY(QFileInfo(runFolder("stemp", before + 1)).isDir());
        QVERIFY(control->uploads.isEmpty());
    }

    // The real tool on two clips of one item: every frame of both videos is
    // moved, uploaded in order and returned; the contact sheets are gone.
    void realToolCapturesFramesOfTwoVideos()
    {
        const QString clip = videos.path(QStringLiteral("ntsc"));
        QVERIFY2(!clip.isEmpty(), "ffmpeg could not make the clip");
        // Hangul and a space in the path test that it reaches the tool unbroken.
        const QString first = work.filePath(QStringLiteral("두 번째 폴더/first.mp4"));
        const QString second = work.filePath(QStringLiteral("두 번째 폴더/second.mp4"));
        QDir().mkpath(QFileInfo(first).absolutePath());
        QVERIFY(QFile::copy(clip, first));
        QVERIFY(QFile::copy(clip, second));
        ExtractSnapshotDialog::setToolProgram(QStringLiteral(DELIVERY_DIR "/Pelkin"));

        const int n = snapNumber() + 1;
        const QStringList html = run(itemWithFiles({first, second}), 2);
        const QString out = runFolder("shot", n);
        const QStringList frames = fileNames(out);
        // Frames are taken at random positions, so their names may or may
        // not collide between the two videos: either way every frame of both
        // is moved and uploaded once, in order of moving.
        QVERIFY(frames.size() >= 2);
        QCOMPARE(control->uploads.size(), frames.size());
        QStringList expectedHtml;
        for (int i = 1; i <= frames.size(); ++i)
            expectedHtml << QStringLiteral("<img %1>").arg(i);
        QCOMPARE(html, expectedHtml);
        QStringList uploadedNames;
        for (const QString &path : qAsConst(control->uploads))
            uploadedNames << QFileInfo(path).fileName();
        // Uploads come in moving order, so with two videos they need not be sorted by name as the
        // folder listing is.
        uploadedNames.sort();
        QCOMPARE(uploadedNames, frames);
        for (const QString &path : qAsConst(control->uploads)) {
            QCOMPARE(QFileInfo(path).absolutePath(), out);
            QVERIFY(QFileInfo(path).isFile());
        }
        // No contact sheet left: only frames.
        for (const QString &name : frames)
            QVERIFY2(!name.startsWith(QLatin1String("img")), qPrintable(name));
    }

    void toolGetsFiveNativeArguments()
    {
        const QString log = work.filePath(QStringLiteral("arguments.log"));
        // The script appends one line per argument before it does the usual work, so an argument
        // split at a blank would show up as two lines.
        ExtractSnapshotDialog::setToolProgram(scriptedTool(
            QStringLiteral("arguments"),
            QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done; %2").arg(log, framesAndSheet("a"))));
        const QString video = work.filePath(QStringLiteral("args/영상 1.mp4"));
        touch(video);
        const int n = snapNumber() + 1;
        run(itemWithFiles({video}), 4);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList arguments = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // The second argument is the count passed to run(); the run's output folder, its temporary
        // folder and the video follow.
        QCOMPARE(arguments, QStringList({"1", "4", QDir::toNativeSeparators(runFolder("shot", n)),
                                         QDir::toNativeSeparators(runFolder("stemp", n)),
                                         QDir::toNativeSeparators(video)}));
    }

    // Frames are the files whose suffix contains "jpg"; the sheet is removed.
    void scriptedToolFramesAreMovedInNameOrder()
    {
        ExtractSnapshotDialog::setToolProgram(scriptedTool(QStringLiteral("frames"), framesAndSheet("f")));
        const QString video = work.filePath(QStringLiteral("frames.mkv"));
        touch(video);
        const int n = snapNumber() + 1;
        const QStringList html = run(itemWithFiles({video}));
        QCOMPARE(html.size(), 2);
        QCOMPARE(control->uploads,
                 QStringList({runFolder("shot", n) + "/f_1.jpg", runFolder("shot", n) + "/f_2.JPG"}));
        QCOMPARE(fileNames(runFolder("shot", n)), QStringList({"f_1.jpg", "f_2.JPG"}));
        // f_1.jpg.overlay contains jpg, but its last suffix is overlay, so it stays with the other
        // leftovers.
        QCOMPARE(fileNames(runFolder("stemp", n)), QStringList({"f.png", "f_1.jpg.overlay"}));
    }

    // Two videos whose frames carry the same names: none of them is lost.
    void collidingFrameNamesAreKept()
    {
        ExtractSnapshotDialog::setToolProgram(scriptedTool(QStringLiteral("same"), framesAndSheet("same")));
        const QString a = work.filePath(QStringLiteral("collide/a.mp4"));
        const QString b = work.filePath(QStringLiteral("collide/b.mp4"));
        touch(a);
        touch(b);
        const int n = snapNumber() + 1;
        const QString out = runFolder("shot", n);
        QCOMPARE(run(itemWithFiles({a, b})).size(), 4);
        // The second video's frames get a number before the suffix instead of replacing the first
        // video's; the two uploads of each video stay together.
        QCOMPARE(control->uploads, QStringList({out + "/same_1.jpg", out + "/same_2.JPG",
                                                out + "/same_1 (2).jpg", out + "/same_2 (2).JPG"}));
    }

    void badToolOutputYieldsNothing_data()
    {
        QTest::addColumn<QString>("output");
        // The JSON line itself is sound here; the line after it is what makes the output unusable.
        QTest::newRow("text after the JSON line")
            << QStringLiteral("printf '{\"code\":\"SUCESS\",\"image\":\"%s\"}\\nmore\\n' \"$3/sheet.jpg\"");
        QTest::newRow("no JSON") << QStringLiteral("echo junk");
        QTest::newRow("image missing") << QStringLiteral("echo '{\"code\":\"SUCESS\"}'");
        QTest::newRow("image not a string") << QStringLiteral("echo '{\"code\":\"SUCESS\",\"image\":5}'");
        QTest::newRow("nothing at all") << QString();
    }
    void badToolOutputYieldsNothing()
    {
        QFETCH(QString, output);
        // A frame and a sheet are made in every row, so an empty result comes from the refused
        // output and not from a lack of frames.
        ExtractSnapshotDialog::setToolProgram(scriptedTool(
            QStringLiteral("junk"),
            QStringLiteral("mkdir -p \"$4\"; : > \"$4/left.jpg\"; : > \"$3/sheet.jpg\"; %1").arg(output)));
        const QString video = work.filePath(QStringLiteral("junk.mp4"));
        touch(video);
        const int n = snapNumber() + 1;
        QVERIFY(run(itemWithFiles({video})).isEmpty());
        QVERIFY(control->uploads.isEmpty());
        // The frame is neither moved nor deleted.
        QCOMPARE(fileNames(runFolder("stemp", n)), QStringList({"left.jpg"}));
    }

    // The tool's "image" is outside input: only a regular file in the run's
    // output folder is removed.
    void imageOutsideTheRunFolderIsNotRemoved_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("elsewhere") << work.filePath(QStringLiteral("victim.txt"));
        // The shell expands $3 to the run's folder below shot, so two steps up lead to the data
        // folder and from there to victim2.txt.
        QTest::newRow("climbing out") << QStringLiteral("$3/../../victim2.txt");
        // The run folder is not inside itself and is no regular file, so it must stay.
        QTest::newRow("the folder itself") << QStringLiteral("$3");
    }
    void imageOutsideTheRunFolderIsNotRemoved()
    {
        QFETCH(QString, image);
        const QString victim = work.filePath(QStringLiteral("victim.txt"));
        const QString victim2 = dataFolder() + QStringLiteral("/victim2.txt");
        touch(victim);
        touch(victim2);
        ExtractSnapshotDialog::setToolProgram(scriptedTool(
            QStringLiteral("outside"),
            QStringLiteral("mkdir -p \"$4\"; : > \"$4/kept.jpg\"; printf '{\"code\":\"SUCESS\",\"image\":\"%s\"}\\n' \"%1\"")
                .arg(image)));
        const QString video = work.filePath(QStringLiteral("outside.mp4"));
        touch(video);
        const int n = snapNumber() + 1;
        // A refused image path costs only the removal: the frame kept.jpg is still moved and
        // uploaded.
        QCOMPARE(run(itemWithFiles({video})).size(), 1);
        QVERIFY(QFileInfo::exists(victim));
        QVERIFY(QFileInfo::exists(victim2));
        QVERIFY(QFileInfo(runFolder("shot", n)).isDir());
    }

    // A tool that does not end is killed; the next video is still tried.
    void slowToolIsKilledAndTheNextVideoTried()
    {
        ExtractSnapshotDialog::setToolTimeoutMs(500);
        // exec makes sleep take the shell's place, so killing the tool ends the sleep as well.
        // Otherwise it could live on as an orphan holding the output pipe.
        ExtractSnapshotDialog::setToolProgram(scriptedTool(
            QStringLiteral("slow"),
            QStringLiteral("case \"$5\" in *slow.mp4) exec sleep 20;; esac; %1").arg(framesAndSheet("quick"))));
        const QString slow = work.filePath(QStringLiteral("timeout/slow.mp4"));
        const QString quick = work.filePath(QStringLiteral("timeout/quick.mp4"));
        touch(slow);
        touch(quick);
        QElapsedTimer clock;
        clock.start();
        // Both frames are from quick.mp4; the killed run adds none.
        QCOMPARE(run(itemWithFiles({slow, quick})).size(), 2);
        // The tool would sleep 20 seconds and the limit is half a second, so 5 seconds leave ample
        // room and still prove the kill.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void missingToolYieldsNothing()
    {
        // Nothing exists at this path, so the process cannot start; the dialog must still end by
        // itself.
        ExtractSnapshotDialog::setToolProgram(work.filePath(QStringLiteral("no-such-tool")));
        const QString video = work.filePath(QStringLiteral("missing.mp4"));
        touch(video);
        QVERIFY(run(itemWithFiles({video})).isEmpty());
    }

    void failedUploadLeavesAnEmptyEntry()
    {
        ExtractSnapshotDialog::setToolProgram(scriptedTool(QStringLiteral("fail"), framesAndSheet("u")));
        const QString video = work.filePath(QStringLiteral("upload.mp4"));
        touch(video);
        const int n = snapNumber() + 1;
        control->failingImages << runFolder("shot", n) + QStringLiteral("/u_1.jpg");
        const QStringList html = run(itemWithFiles({video}));
        // The control counts the failed call as well, so the surviving tag is number 2. The empty
        // entry keeps the list in step with the frames.
        QCOMPARE(html, QStringList({QString(), QStringLiteral("<img 2>")}));
        QCOMPARE(html.join("<br>"), QStringLiteral("<br><img 2>"));
    }

    // Escape, reject() and a close request while the worker runs leave the
    // dialog open; the GUI thread keeps handling events meanwhile.
    void dialogStaysUntilTheWorkerEnds()
    {
        // The 1.5 seconds keep the worker busy well past the 300 ms at which the dialog is asked
        // to close.
        ExtractSnapshotDialog::setToolProgram(scriptedTool(
            QStringLiteral("busy"), QStringLiteral("sleep 1.5; %1").arg(framesAndSheet("b"))));
        const QString video = work.filePath(QStringLiteral("busy.mp4"));
        touch(video);
        ExtractSnapshotDialog dialog(itemWithFiles({video}), 3);
        dialog.setSiteControl(control);
        int ticks = 0;
        QTimer ticker;
        // Ticks can only be counted while the GUI thread returns to its event loop.
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(50);
        bool stillShown = false;
        QTimer::singleShot(300, [&] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape);
            dialog.reject();
            dialog.close();
            // Read at once, because after the run the dialog does close.
            stillShown = dialog.isVisible();
        });
        QElapsedTimer clock;
        clock.start();
        dialog.exec();
        QVERIFY(stillShown);
        // The bound lies 100 ms below the script's sleep, as slack for the timer.
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(dialog.htmlList.size(), 2);
        // At 50 ms the wait allows about 30 ticks; half of that is enough on a busy machine.
        QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Even when exec() is left early, the dialog is not destroyed under its
    // worker: the destructor waits for it.
    void destructorWaitsForTheWorker()
    {
        const QString marker = work.filePath(QStringLiteral("worker-ended"));
        ExtractSnapshotDialog::setToolProgram(scriptedTool(
            QStringLiteral("marker"), QStringLiteral("sleep 1; : > '%1'; echo junk").arg(marker)));
        const QString video = work.filePath(QStringLiteral("marker.mp4"));
        touch(video);
        // On the heap, so that its destruction can be placed between the two marker checks.
        auto *dialog = new ExtractSnapshotDialog(itemWithFiles({video}), 3);
        dialog->setSiteControl(control);
        // done() does leave exec(), unlike reject() and close() in the test above. At 200 ms the
        // script still has most of its one-second sleep ahead.
        QTimer::singleShot(200, dialog, [dialog] { dialog->done(QDialog::Rejected); });
        dialog->exec();
        // Proves that exec() came back while the tool was still running; otherwise the check after
        // delete would show nothing.
        QVERIFY(!QFileInfo::exists(marker));
        delete dialog;
        QVERIFY(QFileInfo::exists(marker));
    }
};

// Written out instead of using a QTest macro, because the locale has to be set before QApplication
// reads it in its constructor.
int main(int argc, char *argv[])
{
    // Korean paths reach the tool as UTF-8 file names.
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    // These names decide where QSettings and the data folder lie, so they must be set before a
    // test asks for either.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    ExtractSnapshotDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_extractsnapshotdialog.moc"
