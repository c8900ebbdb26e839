// Names from a seller's folder that look like HTML, on the shown upload page:
// a folder and files whose names hold an <img> naming a FIFO or /dev/zero
// (spelt with "&#47;", as a name cannot hold "/"). Their rows show the names
// as text, at once; no picture is loaded, so nothing blocks and the memory
// stays flat.

#include "ContentTitleView.h"
#include "FifoTrap.h"
#include "FileTitleView.h"
#include "FileTree.h"
#include "UploadView.h"
#include "UploadViewFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace uploadviewfixture;

namespace {

// The highest resident memory of this process so far, in KiB.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class OutsideNamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(!standinOrigin().isEmpty()); }

    void htmlLookingNamesAreShownAsText()
    {
        // A short path: a row's label elides a long name, which breaks the tag.
        testfixtures::FifoTrap trap(2000, QStringLiteral("/tmp/ft-XXXXXX"));
        QVERIFY(trap.isValid());
        QTemporaryDir work;
        const QString folderName = trap.richTextName(QStringLiteral(" 폴더"));
        const QStringList fileNames = {trap.richTextName(QStringLiteral(" 1.mp4")),
                                       QStringLiteral("<img src=&#47;dev&#47;zero> 2.mp4"),
                                       QStringLiteral("<img src=&#47;dev&#47;zero> 3.mp4"),
                                       QStringLiteral("<img src=&#47;dev&#47;zero> 4.mp4")};
        for (const QString &name : fileNames)
            writeFile(work.path(), folderName + QLatin1Char('/') + name, "x");

        UploadView view;
        view.resize(1600, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle(view);
        const qint64 peakBefore = peakResidentKiB();

        QElapsedTimer clock;
        clock.start();
        view.addContent(work.filePath(folderName));
        auto *files = view.findChild<QTreeView *>(QStringLiteral("fileListView"));
        QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(), fileNames.size(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view.titleViewAt(0), 10000);
        view.grab(); // lays out and paints every row as the screen would
        const qint64 elapsed = clock.elapsed();

        QVERIFY2(!trap.sprung(), "a row's label opened the FIFO as a picture");
        QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("rows took %1 ms").arg(elapsed)));
        const qint64 growthKiB = peakResidentKiB() - peakBefore;
        QVERIFY2(growthKiB < 150 * 1024, qPrintable(QStringLiteral("memory grew by %1 KiB").arg(growthKiB)));

        // Each label shows the name's own characters.
        auto *contentLabel = view.titleViewAt(0)->findChild<QLabel *>(QStringLiteral("contentTitleLabel"));
        QVERIFY(view.titleViewAt(0)->fullTitle().contains(folderName));
        QVERIFY(contentLabel->text().startsWith(QStringLiteral("<img")));
        QStringList shownNames;
        for (int row = 0; row < files->model()->rowCount(); ++row) {
            auto *title = qobject_cast<FileTitleView *>(files->indexWidget(files->model()->index(row, 0)));
            QVERIFY(title);
            auto *label = title->findChild<QLabel *>(QStringLiteral("fileTitleLabel"));
            QVERIFY(label->text().startsWith(QStringLiteral("<img")));
            QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(QStringLiteral("<img src=")));
            shownNames << title->fullTitle();
        }
        shownNames.sort();
        QStringList expected = fileNames;
        expected.sort();
        QCOMPARE(shownNames, expected);
    }
};

UPLOADVIEW_TEST_MAIN(OutsideNamesTest)

#include "tst_outsidenames.moc"
