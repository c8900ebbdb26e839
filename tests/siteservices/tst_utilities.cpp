// Size formatting, video recognition, folder clearing, waiting and button images.
#include "SharedUtilities.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using testfiles::writeFile;

// Checks the shared helpers for size text, video files, folder clearing, waiting and button
// images. File tests build their own temporary folder on each run, so no row or test sees what
// another left behind.
class UtilitiesTest : public QObject {
    Q_OBJECT
private slots:
    void sizes_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0Bytes";
        // The first step to a larger unit is at 1024, so 1000 to 1023 still read as whole bytes
        // without decimals.
        QTest::newRow("below KB") << quint64(1023) << "1023Bytes";
        QTest::newRow("one KB") << quint64(1024) << "1.00KB";
        QTest::newRow("KB, two decimals") << quint64(1536) << "1.50KB";
        // 1023999 / 1024 = 999.999, which rounds to 1000.00. From 1000 KB on the next unit is
        // used: 1024000 / 1048576 = 0.977, shown as 0.98MB. The GB and TB boundary rows follow the
        // same pattern.
        QTest::newRow("just below MB boundary") << quint64(1023999) << "1000.00KB";
        QTest::newRow("MB boundary") << quint64(1024000) << "0.98MB";
        QTest::newRow("one MB") << quint64(1048576) << "1.00MB";
        QTest::newRow("GB boundary") << quint64(1048576000) << "0.98GB";
        QTest::newRow("one GB") << quint64(1073741824) << "1.00GB";
        QTest::newRow("TB boundary") << quint64(1073741824000) << "0.98TB";
        QTest::newRow("many TB") << quint64(5497558138880) << "5.00TB";
    }
    void sizes()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatSize(bytes), text);
    }

    void videoFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, folder, fifo, missing
        QTest::addColumn<bool>("video");
        QTest::newRow("upper-case suffix") << "clip.MP4" << "file" << true;
        QTest::newRow("substring rmvb") << "clip.rmvb" << "file" << true;
        QTest::newRow("substring mpeg4") << "clip.mpeg4" << "file" << true;
        QTest::newRow("transport stream") << "show.tp" << "file" << true;
        // Only the part after the last dot decides, so this is a txt file; a name without a dot,
        // as in "no suffix", has nothing to decide by.
        QTest::newRow("last suffix counts") << "clip.mp4.txt" << "file" << false;
        QTest::newRow("text") << "notes.txt" << "file" << false;
        QTest::newRow("no suffix") << "mp4" << "file" << false;
        // The name alone would pass in this and the next two rows. They show that the path must
        // also be an existing regular file.
        QTest::newRow("folder") << "x.avi" << "folder" << false;
        QTest::newRow("missing") << "x.avi" << "missing" << false;
        QTest::newRow("fifo") << "pipe.mkv" << "fifo" << false;
    }
    void videoFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, video);
        // A fresh folder for each row matters because two rows use x.avi, once as a folder and
        // once as missing.
        QTemporaryDir scratch;
        const QString path = scratch.filePath(name);
        if (kind == "file")
            writeFile(path);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(isVideoFile(path), video);
    }

    void clearFolderEmptiesButKeepsFolder()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath("shot");
        QVERIFY(QDir().mkpath(folder + "/nested/deeper"));
        writeFile(folder + "/a.jpg");
        writeFile(folder + "/.hidden");
        writeFile(folder + "/nested/b.jpg");
        writeFile(folder + "/nested/deeper/c.jpg");

        clearFolder(folder);

        QVERIFY(QDir(folder).exists());
        // A plain listing leaves out names that start with a dot, and broken links appear only
        // with QDir::System. Without these flags a leftover could pass as an empty folder.
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void clearFolderNeverFollowsLinks()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath("shot");
        const QString outside = scratch.filePath("outside");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(QDir().mkpath(outside + "/keep"));
        writeFile(outside + "/keep/precious.txt", "precious");
        writeFile(outside + "/file.txt", "also precious");
        QVERIFY(QFile::link(outside, folder + "/linkToFolder"));
        QVERIFY(QFile::link(outside + "/file.txt", folder + "/linkToFile"));
        // A link one level down checks the recursion too, not just the entries directly in the
        // folder.
        QVERIFY(QFile::link(outside, folder + "/sub/nestedLink"));
        QVERIFY(QFile::link(scratch.filePath("gone"), folder + "/broken"));

        clearFolder(folder);

        QVERIFY(QFile::exists(outside + "/keep/precious.txt"));
        QVERIFY(QFile::exists(outside + "/file.txt"));
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        // QFile::exists follows links and calls a broken one missing even while it is still there,
        // so the link itself is asked for.
        QVERIFY(!QFileInfo(folder + "/broken").isSymLink());
    }

    void clearFolderOfMissingFolderDoesNothing()
    {
        QTemporaryDir scratch;
        const QString missing = scratch.filePath("none");
        clearFolder(missing);
        // Clearing must not create the folder as a side effect.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void waitDeliversEvents()
    {
        bool fired = false;
        // The timer can fire only if waitMs processes events; a plain sleep would leave fired
        // false.
        QTimer::singleShot(10, [&fired] { fired = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        waitMs(100);
        QVERIFY(fired);
        // The 5 ms of slack allow for Qt's coarse timers, which may fire up to 5 percent early.
        QVERIFY(elapsed.elapsed() >= 95);
    }

    void buttonImage()
    {
        QTemporaryDir scratch;
        const QString image = scratch.filePath("logo.png");
        QImage pixels(37, 21, QImage::Format_ARGB32);
        pixels.fill(Qt::red);
        QVERIFY(pixels.save(image));
        QPushButton button("text");
        setButtonImage(&button, image, true);
        // The icon size must come from the picture, and 37 x 21 is unlikely to match a default
        // size by chance.
        QCOMPARE(button.iconSize(), QSize(37, 21));
        QVERIFY(button.text().isEmpty());
        QVERIFY(button.styleSheet().startsWith("QPushButton {  border: none; margin: 0px;padding: 0px;}"));

        // The same button is used again, so the icon from the first call has to be gone when the
        // new image cannot be loaded.
        setButtonImage(&button, scratch.filePath("missing.png"), false);
        QVERIFY(button.icon().isNull());
        QVERIFY(button.styleSheet().startsWith("QPushButton {  border: none} "));
    }
};

// QPushButton needs a QApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(UtilitiesTest)
#include "tst_utilities.moc"
