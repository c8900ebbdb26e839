// The content list as a screen reader meets it: read over the real
// accessibility bus (AT-SPI, by read-accessible-table.py) while the page is
// shown on an X server. Runs through run-with-accessibility-bus.sh.

#include "CategoryComboBox.h"
#include "ContentDetailEditor.h"
#include "ContentTitleView.h"
#include "CustomCheckBox.h"
#include "FileTree.h"
#include "UploadView.h"
#include "UploadViewFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace uploadviewfixture;

namespace {

// A row as the bus reads it: its cells' names, a cell that reads as checked
// marked "[x]", joined by " | ".
QString row(const QString &title, bool checked, const QString &main, const QString &sub, bool adult)
{
    return QStringList{title + (checked ? QStringLiteral(" [x]") : QString()), main, sub,
                       adult ? QStringLiteral("성인 [x]") : QStringLiteral("성인 아님")}
        .join(QStringLiteral(" | "));
}

// The rows of the content list read over the bus, or an empty list with
// `problem` set. `skip` is set when the bus cannot be reached at all.
QStringList readOverTheBus(QString *problem, bool *skip)
{
    // Debian's own Python, which has the AT-SPI bindings.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess reader;
    reader.start(python, {QStringLiteral(SOURCE_DIR "/tests/uploadview/read-accessible-table.py"),
                          QCoreApplication::applicationName(), QStringLiteral("컨텐츠 목록"), QStringLiteral("20")});
    // The page answers the reader's questions meanwhile: the event loop runs.
    QElapsedTimer clock;
    clock.start();
    while (reader.state() != QProcess::NotRunning && clock.elapsed() < 40000)
        QTest::qWait(20);
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(5000);
        *problem = QStringLiteral("the reader did not finish");
        return {};
    }
    const QByteArray errors = reader.readAllStandardError();
    *skip = reader.exitCode() == 77;
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        *problem = QStringLiteral("the reader ended with %1: %2").arg(reader.exitCode()).arg(QString::fromUtf8(errors));
        return {};
    }
    QStringList rows;
    const QJsonObject table = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (const QJsonValue &cells : table.value(QStringLiteral("rows")).toArray()) {
        QStringList names;
        for (const QJsonValue &cell : cells.toArray())
            names << cell[QStringLiteral("name")].toString()
                         + (cell[QStringLiteral("checked")].toBool() ? QStringLiteral(" [x]") : QString());
        rows << names.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

class ContentListAccessibilityTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;

    static QTreeView *list(UploadView &view) { return view.findChild<QTreeView *>(QStringLiteral("contentListView")); }
    static CategoryComboBox *box(UploadView &view, int row, int column)
    {
        return qobject_cast<CategoryComboBox *>(list(view)->indexWidget(view.contents()->index(row, column)));
    }
    static QCheckBox *adultBox(UploadView &view, int row)
    {
        return qobject_cast<CustomCheckBox *>(list(view)->indexWidget(view.contents()->index(row, 3)))->checkBox();
    }
    static QCheckBox *rowCheck(UploadView &view, int row) { return view.titleViewAt(row)->findChild<QCheckBox *>(); }

    void click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2)); }

private slots:
    void initTestCase()
    {
        for (const char *missing : {"NO_WINDOW_MANAGER", "NO_ACCESSIBILITY_BUS"})
            if (qEnvironmentVariableIsSet(missing))
                QSKIP(qPrintable(QStringLiteral("needs an X server and the accessibility bus: ")
                                 + qEnvironmentVariable(missing)));
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server and the accessibility bus (run through run-with-accessibility-bus.sh)");
        QVERIFY(work.isValid());
        QVERIFY(!standinOrigin().isEmpty());
        clearSettings();
    }

    void rowsReadAsTheSellerSetThem()
    {
        UploadView view;
        view.resize(1480, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QStringList folders{QStringLiteral("여름 휴가 영상"), QStringLiteral("Winter & Snow 2024"),
                                  QStringLiteral("세 번째 폴더")};
        for (const QString &folder : folders) {
            writeFile(work.path(), folder + QStringLiteral("/clip.mp4"));
            view.addContent(work.filePath(folder));
        }
        QCOMPARE(view.contents()->rowCount(), 3);

        // As added: the default categories, every row checked, none adult.
        QString problem;
        bool skip = false;
        QStringList rows = readOverTheBus(&problem, &skip);
        if (skip)
            QSKIP(qPrintable(problem));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QStringList expected;
        for (const QString &folder : folders)
            expected << row(folder, true, QStringLiteral("영화"), QStringLiteral("액션"), false);
        QCOMPARE(rows, expected);

        // The seller unchecks the second row, marks the first adult, picks
        // another main category for the third, and saves a new title for
        // the first in the detail editor.
        click(rowCheck(view, 1));
        QVERIFY(!view.titleViewAt(1)->isChecked());
        click(adultBox(view, 0));
        QVERIFY(adultBox(view, 0)->isChecked());
        CategoryComboBox *main = box(view, 2, 1);
        QVERIFY(main->count() > 1);
        main->setCurrentIndex(main->findText(QStringLiteral("영화")) == 0 ? 1 : 0);
        const QString otherMain = main->currentText();
        const QString otherSub = box(view, 2, 2)->currentText();
        QVERIFY(otherMain != QStringLiteral("영화"));
        view.contentAt(0)->title = QStringLiteral("새 제목 <b>&amp;</b>");
        emit editor(view)->fireContentDetailEditorSave(view.contents()->item(0, 0));

        rows = readOverTheBus(&problem, &skip);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        expected = QStringList{
            row(QStringLiteral("새 제목 <b>&amp;</b>"), true, QStringLiteral("영화"), QStringLiteral("액션"), true),
            row(folders.at(1), false, QStringLiteral("영화"), QStringLiteral("액션"), false),
            row(folders.at(2), true, otherMain, otherSub, false)};
        QCOMPARE(rows, expected);

        // "전체 선택" checks every row again.
        QTest::mouseClick(button(view, "contentListAllSelectButton"), Qt::LeftButton);
        rows = readOverTheBus(&problem, &skip);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        expected[1] = row(folders.at(1), true, QStringLiteral("영화"), QStringLiteral("액션"), false);
        QCOMPARE(rows, expected);
    }
};

UPLOADVIEW_TEST_MAIN(ContentListAccessibilityTest)
#include "tst_contentlistaccessibility.moc"
