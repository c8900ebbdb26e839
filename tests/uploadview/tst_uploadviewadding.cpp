// Adding content items to the upload view: titles and categories from the
// default settings, the adult rules, captured frames, drops, the first
// current row and the row widgets' changes.

#include "CategoryComboBox.h"
#include "ContentDetailEditor.h"
#include "ContentTitleView.h"
#include "CustomCheckBox.h"
#include "EditorPageFixture.h"
#include "ExtractSnapshotDialog.h"
#include "FileTitleView.h"
#include "FileTree.h"
#include "LocalCodePage.h"
#include "RecordingSiteControl.h"
#include "UploadView.h"
#include "UploadViewFixture.h"
#include "UrlRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWebEngineView>
#include <QtTest>

using namespace uploadviewfixture;

// Adds files and folders from a temporary tree to an UploadView, works its row widgets as a user
// would, and compares the stored item data with what the rows, the file list and the editor show.
// Defaults travel through QSettings, so a test that needs them writes them before it builds its
// view. Settings and the site control are renewed before each test, while the temporary tree is
// shared, so tests keep to their own sub-folders. The first item becomes current only when the
// event loop runs; checks on the editor or the file list therefore wait for that first.
class UploadViewAddingTest : public QObject {
    Q_OBJECT
private:
    // One folder for the whole run. Adding a folder takes in the files inside it, so a test that
    // reused another's sub-folder would count that test's files too.
    QTemporaryDir work;
    // Replaced in init(), so nothing recorded in one test reaches the next. Only the two capture
    // tests hand it to their view.
    QSharedPointer<RecordingSiteControl> control;

    QString makeFile(const QString &relative, const QByteArray &content = "x")
    {
        return writeFile(work.path(), relative, content);
    }
    // Column 1 holds the main category box and column 2 the sub category box. The widget is looked
    // up by its present row on each call, so callers need not keep a pointer across changes.
    static CategoryComboBox *box(UploadView &view, int row, int column)
    {
        auto *list = view.findChild<QTreeView *>(QStringLiteral("contentListView"));
        return qobject_cast<CategoryComboBox *>(list->indexWidget(view.contents()->index(row, column)));
    }
    // Column 3 holds a CustomCheckBox that wraps the real check box. The row must exist and have
    // its widgets, as the result of the cast is used directly.
    static QCheckBox *adultBox(UploadView &view, int row)
    {
        auto *list = view.findChild<QTreeView *>(QStringLiteral("contentListView"));
        return qobject_cast<CustomCheckBox *>(list->indexWidget(view.contents()->index(row, 3)))->checkBox();
    }
    static QTreeView *list(UploadView &view)
    {
        return view.findChild<QTreeView *>(QStringLiteral("contentListView"));
    }

private slots:
    // A failure here makes Qt Test skip the test functions, which cannot work without a writable
    // tree.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(!standinOrigin().isEmpty());
    }
    // Runs before each data row as well, so the " [HD] " header of one row cannot leak into the
    // title of the next.
    void init()
    {
        clearSettings();
        control = QSharedPointer<RecordingSiteControl>::create();
    }

    void titleFromSettingsAndName_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("title");
        // Only ".mp4" is cut, so "my.movie" keeps its inner dot. The header is trimmed before it
        // is joined: trimming just the finished title would give "[HD] my.movie" with a blank.
        QTest::newRow("file loses its last suffix") << "v/my.movie.mp4" << false << true << " [HD] " << "" << "[HD]my.movie";
        QTest::newRow("folder keeps its name") << "v/Season 1" << true << true << "" << "" << "Season 1";
        // For a folder ".2020" is part of the name, not a suffix. The footer "  끝  말 " becomes "끝
        // 말" before it is appended, which is why no blank stands between "2020" and "끝".
        QTest::newRow("folder with a dot") << "v/show.2020" << true << true << "" << "  끝  말 " << "show.2020끝 말";
        // The suffix is dropped only for a file that exists; a path with nothing behind it keeps
        // its whole last part.
        QTest::newRow("path that names nothing") << "v/gone.mkv" << false << false << "" << "" << "gone.mkv";
    }
    void titleFromSettingsAndName()
    {
        QFETCH(QString, relative);
        QFETCH(bool, isFolder);
        QFETCH(bool, onDisk);
        QFETCH(QString, header);
        QFETCH(QString, footer);
        QSettings().setValue("title_header", header);
        QSettings().setValue("title_footer", footer);
        // For the row that names nothing neither branch below runs, so the path stays without a
        // file or folder behind it.
        QString path = work.filePath(relative);
        if (isFolder)
            QDir().mkpath(path);
        else if (onDisk)
            path = makeFile(relative);
        UploadView view;
        view.addContent(path);
        // QTEST compares with the "title" column of the current data row, so that column needs no
        // QFETCH.
        QTEST(view.contentAt(0)->title, "title");
        QCOMPARE(view.titleViewAt(0)->fullTitle(), view.contentAt(0)->title);
        QVERIFY(view.titleViewAt(0)->isChecked());
    }

    void defaultsGiveCategoriesAdultFlagAndHeader()
    {
        const QString folder = work.filePath("defaults");
        // Written in the local 8-bit code page, the encoding in which the description is expected.
        // Its text comes before the content header in the body: "설명" and then "<p>머리말</p>".
        makeFile("defaults/info.txt", codepage::toLocal8Bit(QStringLiteral("설명")));
        makeFile("defaults/a.mp4");
        QSettings settings;
        settings.setValue("is_adult", true);
        settings.setValue("title_bold", true);
        settings.setValue("content_header_check", true);
        settings.setValue("content_header", "<p>머리말</p>");
        UploadView view;
        view.addContent(folder);
        const QSharedPointer<CONTENT_DATA> item = view.contentAt(0);
        // No main_cate or sub_cate is stored, so the item gets 영화 (10) and 액션 (1001) without any
        // choice being made.
        QCOMPARE(item->mainCateName, QStringLiteral("영화"));
        QCOMPARE(item->mainCateCode, QStringLiteral("10"));
        QCOMPARE(item->subCateName, QStringLiteral("액션"));
        QCOMPARE(item->subCateCode, QStringLiteral("1001"));
        QVERIFY(item->adult);
        QVERIFY(item->titleBold);
        QCOMPARE(item->body, QStringLiteral("설명<p>머리말</p>"));
        QCOMPARE(box(view, 0, 1)->currentText(), QStringLiteral("영화"));
        QCOMPARE(box(view, 0, 2)->currentText(), QStringLiteral("액션"));
        QVERIFY(adultBox(view, 0)->isChecked());
        // Here the adult flag comes from the is_adult setting, not from the main category, so the
        // user may still change it.
        QVERIFY(adultBox(view, 0)->isEnabled());
    }

    // An adult main category: adult whatever is_adult says, a fixed adult
    // box and no capture even with snap_check on.
    void adultMainCategory()
    {
        // The script creates this file as soon as it runs, so its absence shows that the capture
        // tool was not started.
        const QString marker = work.filePath("tool-started");
        const QString tool = makeFile("adult-tool.sh", "#!/bin/sh\n: > '" + marker.toUtf8() + "'\n");
        // A newly written file has no execute permission, and without it the script could not
        // start, so the marker would be missing for the wrong reason.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This is a static setting that outlives the view, so the test resets it at its end to
        // keep the script away from later tests.
        ExtractSnapshotDialog::setToolProgram(tool);
        QSettings settings;
        settings.setValue("main_cate", "성인");
        settings.setValue("sub_cate", "성인영화");
        settings.setValue("snap_check", true);
        UploadView view;
        view.setSiteControl(control);
        view.addContent(makeFile("adult/a.mp4"));
        QVERIFY(view.contentAt(0)->adult);
        QCOMPARE(view.contentAt(0)->mainCateCode, QStringLiteral("100"));
        QVERIFY(adultBox(view, 0)->isChecked());
        QVERIFY(!adultBox(view, 0)->isEnabled());
        // Capturing finishes inside addContent(), as the next test shows by reading the body right
        // after that call, so no wait is needed before this check.
        QVERIFY(!QFileInfo::exists(marker));
        ExtractSnapshotDialog::setToolProgram(QString());
    }

    // An adult sub category elsewhere makes the item adult, and its frames
    // are still captured; they are appended to the body joined by "<br>".
    void adultSubCategoryStillCaptures()
    {
        // The script writes two pictures to the folder in its fourth argument, which it creates,
        // and one to the folder in its third. It then prints one line of JSON naming the latter.
        // The doubled backslash leaves the line break for the shell's printf to produce.
        const QString tool = makeFile("frames-tool.sh",
            "#!/bin/sh\nmkdir -p \"$4\"; : > \"$4/a.jpg\"; : > \"$4/b.jpg\"; : > \"$3/s.jpg\"\n"
            "printf '{\"code\":\"SUCESS\",\"image\":\"%s\"}\\n' \"$3/s.jpg\"\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExtractSnapshotDialog::setToolProgram(tool);
        QSettings settings;
        settings.setValue("sub_cate", "성인물");
        settings.setValue("snap_check", true);
        settings.setValue("snap_pre_count", 2);
        UploadView view;
        view.setSiteControl(control);
        view.addContent(makeFile("capture/a.mp4"));
        const QSharedPointer<CONTENT_DATA> item = view.contentAt(0);
        QVERIFY(item->adult);
        // The stored sub category name finds no code, yet the item is adult: the flag follows from
        // the name alone.
        QVERIFY(item->subCateCode.isEmpty());
        QCOMPARE(item->body, QStringLiteral("<img 1><br><img 2>"));
        // Only an adult main category locks the box; an adult sub category leaves it free.
        QVERIFY(adultBox(view, 0)->isEnabled());
        ExtractSnapshotDialog::setToolProgram(QString());
    }

    void firstItemBecomesCurrentOnceTheLoopRuns()
    {
        UploadView view;
        view.addContent(makeFile("current/one.mp4"));
        // Directly after addContent() no row is current yet, because the selection is put off
        // until the event loop runs. Code that needs a current row must let the loop run first.
        QVERIFY(!list(view)->currentIndex().isValid());
        QTRY_COMPARE(list(view)->currentIndex().row(), 0);
        QTRY_COMPARE(editor(view)->currentItem(), view.contents()->item(0));
        view.addContent(makeFile("current/two.mp4"));
        // Gives a deferred selection the chance to run; without it the next check would pass even
        // if the second item were about to take over the current row.
        QCoreApplication::processEvents();
        QCOMPARE(list(view)->currentIndex().row(), 0);
    }

    void dropsSkipTheTemporaryFolder()
    {
        // The folder names are in lower case and lie deep inside the test tree, so the path is
        // recognised by a part in its middle, not by its beginning.
        const QString temp = makeFile("Users/u/appdata/local/temp/x.mp4");
        const QString kept = makeFile("Users/u/videos/x.mp4");
        UploadView view;
        QMimeData data;
        // The events keep only a pointer to this data, so it has to outlive both of them.
        data.setUrls({QUrl::fromLocalFile(temp), QUrl::fromLocalFile(kept)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        // One usable file is enough for the drag to be accepted; the sorting out happens at the
        // drop, which leaves one row of two.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        QCOMPARE(view.contents()->rowCount(), 1);
        QCOMPARE(view.contentAt(0)->path, kept);
    }

    // A new main category refills the sub box with its first entry; "성인"
    // fixes the adult box; a sub choice changes only the sub fields.
    void categoryChangesReachTheItem()
    {
        UploadView view;
        view.addContent(makeFile("cats/a.mp4"));
        const QSharedPointer<CONTENT_DATA> item = view.contentAt(0);
        QVERIFY(!item->adult);

        // The sub box alone is changed, so the main category must still read 영화 afterwards.
        box(view, 0, 2)->setCurrentIndex(1);
        QCOMPARE(item->subCateName, box(view, 0, 2)->itemText(1));
        QCOMPARE(item->mainCateName, QStringLiteral("영화"));

        // The item must follow both the chosen main category and the refilled sub box: 성인 gives
        // code 100, and its first entry 성인영화 gives 10001.
        box(view, 0, 1)->setCurrentIndex(box(view, 0, 1)->findText("성인"));
        QCOMPARE(item->mainCateName, QStringLiteral("성인"));
        QCOMPARE(item->mainCateCode, QStringLiteral("100"));
        QCOMPARE(item->subCateName, QStringLiteral("성인영화"));
        QCOMPARE(item->subCateCode, QStringLiteral("10001"));
        QVERIFY(item->adult);
        QVERIFY(!adultBox(view, 0)->isEnabled());

        // Leaving the adult category unlocks the box but does not untick it. The item stays adult
        // until the user clears the box, which the last two lines do.
        box(view, 0, 1)->setCurrentIndex(box(view, 0, 1)->findText("영화"));
        QVERIFY(adultBox(view, 0)->isEnabled());
        QVERIFY(adultBox(view, 0)->isChecked());
        adultBox(view, 0)->setChecked(false);
        QVERIFY(!item->adult);
    }

    // A file's remove button takes exactly that file from the item; the last
    // file takes the whole item with it.
    void removingFilesFromTheCurrentItem()
    {
        UploadView view;
        for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
            makeFile(QStringLiteral("files/") + QLatin1String(name));
        view.addContent(work.filePath("files"));
        auto *files = view.findChild<QTreeView *>(QStringLiteral("fileListView"));
        // The file list is filled when the item becomes current, which takes a turn of the event
        // loop, hence the waiting check.
        QTRY_COMPARE(files->model()->rowCount(), 3);
        // Takes the row number as it is at the time of the call, since rows move up after a
        // removal. A failed QVERIFY in here leaves only the lambda, not the test.
        auto removeRow = [&](int row) {
            QWidget *cell = files->indexWidget(files->model()->index(row, 0));
            QVERIFY(cell);
            cell->findChild<QPushButton *>(QStringLiteral("fileRemoveButton"))->click();
        };
        removeRow(1);
        QStringList names;
        for (const auto &file : view.contentAt(0)->files)
            names << file->name;
        QCOMPARE(names, QStringList({"a.mp4", "c.mp4"}));
        QCOMPARE(files->model()->rowCount(), 2);
        // Row 0 is removed twice: first a.mp4, then c.mp4, which has moved up into its place. With
        // no file left the item goes too, and the editor must let go of it.
        removeRow(0);
        removeRow(0);
        QCOMPARE(view.contents()->rowCount(), 0);
        QCOMPARE(files->model()->rowCount(), 0);
        QVERIFY(!editor(view)->currentItem());
    }

    // A big item's rows get their name views as they come on screen, and the
    // remove button of a row far down takes exactly that row's file.
    void rowsFarDownGetTheirViewsWhenScrolledTo()
    {
        // The names are padded to four digits, f0000 to f1999, so sorting by name equals sorting
        // by number and row 1500 holds f1500.bin.
        const int count = 2000;
        for (int i = 0; i < count; ++i)
            makeFile(QStringLiteral("big/f%1.bin").arg(i, 4, 10, QLatin1Char('0')));
        UploadView view;
        // Views are made for rows on screen, so the window needs a real size and must be exposed
        // before the counts below mean anything.
        view.resize(1252, 850);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.addContent(work.filePath("big"));
        auto *files = view.findChild<QTreeView *>(QStringLiteral("fileListView"));
        QTRY_COMPARE(files->model()->rowCount(), count);
        const auto titleAt = [&](int row) {
            return qobject_cast<FileTitleView *>(files->indexWidget(files->model()->index(row, 0)));
        };
        QVERIFY(titleAt(0) && titleAt(1));
        QVERIFY(!titleAt(1000));
        QVERIFY(files->findChildren<FileTitleView *>().size() < 100);

        // The view for the target row must be there as soon as scrollTo() returns, since the next
        // line reads it without running the event loop.
        files->scrollTo(files->model()->index(1500, 0), QAbstractItemView::PositionAtCenter);
        FileTitleView *far = titleAt(1500);
        QVERIFY(far);
        QCOMPARE(far->fullTitle(), QStringLiteral("f1500.bin"));
        QCOMPARE(far->geometry(), files->visualRect(files->model()->index(1500, 0)));
        QCOMPARE(files->visualRect(files->model()->index(1500, 0)).height(),
                 files->visualRect(files->model()->index(0, 0)).height());
        // The jump passes over row 100, and rows that are merely passed over get no view.
        QVERIFY(!titleAt(100));
        QVERIFY(titleAt(0)); // row 0 keeps its view: it sets the rows' height

        far->findChild<QPushButton *>(QStringLiteral("fileRemoveButton"))->click();
        // 1999 files remain, and index 1500 now holds f1501.bin. A button bound to a wrong row
        // would show up here or in the loop over the names.
        QCOMPARE(view.contentAt(0)->files.size(), count - 1);
        QCOMPARE(files->model()->rowCount(), count - 1);
        for (const auto &file : view.contentAt(0)->files)
            QVERIFY(file->name != QLatin1String("f1500.bin"));
        QCOMPARE(view.contentAt(0)->files.at(1500)->name, QStringLiteral("f1501.bin"));
        // The row that moved up into the gap gets its view too.
        QTRY_VERIFY(titleAt(1500) && titleAt(1500)->fullTitle() == QLatin1String("f1501.bin"));
        // Scrolling through the whole list leaves only the views near the
        // screen alive.
        int shown = 0;
        // Steps of 97 rows scroll to 0, 97 and so on up to 1843. The loop then ends with shown at
        // 1940, because 1940 + 97 is past the last row, so shown - 97 is the row scrolled to last.
        for (; shown + 97 < count - 1; shown += 97)
            files->scrollTo(files->model()->index(shown, 0));
        QVERIFY(titleAt(shown - 97));
        // Views that have left the screen may be deleted a little later, so the count is polled.
        QTRY_VERIFY(files->findChildren<FileTitleView *>().size() < 60);
    }

    // Switching rows saves the open item first, then shows the new one.
    void switchingRowsSavesTheOpenItemFirst()
    {
        UploadView view;
        makeFile("switch/첫 번째 항목 폴더입니다/info.txt", codepage::toLocal8Bit(QStringLiteral("첫 설명")));
        makeFile("switch/첫 번째 항목 폴더입니다/a.mp4");
        makeFile("switch/두 번째 항목 폴더입니다/b.mp4");
        makeFile("switch/두 번째 항목 폴더입니다/c.mp4");
        view.addContent(work.filePath("switch/첫 번째 항목 폴더입니다"));
        view.addContent(work.filePath("switch/두 번째 항목 폴더입니다"));
        // The page has to hold the first item's text before the switch, as the switch saves what
        // the editor contains.
        QVERIFY(waitForEditorText(view, QStringLiteral("첫 설명")));
        view.findChild<QLineEdit *>(QStringLiteral("contentTitleEdit"))->setText(QStringLiteral("  바뀐   첫 번째 제목입니다 "));
        // The save is complete when this call returns, so the checks below need no waiting. The
        // typed title is stored with its outer blanks cut and inner runs reduced to one.
        list(view)->setCurrentIndex(view.contents()->index(1, 0));
        QCOMPARE(view.contentAt(0)->title, QStringLiteral("바뀐 첫 번째 제목입니다"));
        QCOMPARE(view.titleViewAt(0)->fullTitle(), QStringLiteral("바뀐 첫 번째 제목입니다"));
        QCOMPARE(editor(view)->currentItem(), view.contents()->item(1));
        // The first folder lists one file, as info.txt is not counted, and the second lists two,
        // so the number tells whose files are shown.
        QCOMPARE(view.findChild<QTreeView *>(QStringLiteral("fileListView"))->model()->rowCount(), 2);
    }

    // A row chosen while the previous row's save still waits for the page is
    // the one shown once the save is over: list, files and editor agree.
    void rowChosenWhileTheSaveWaitsStaysShown()
    {
        UploadView view;
        makeFile("waiting/첫 번째 항목 폴더입니다/info.txt", codepage::toLocal8Bit(QStringLiteral("첫 설명")));
        makeFile("waiting/첫 번째 항목 폴더입니다/a.mp4");
        makeFile("waiting/두 번째 항목 폴더입니다/b.mp4");
        makeFile("waiting/두 번째 항목 폴더입니다/c.mp4");
        // The three folders list one, two and three files, so the row count at the end identifies
        // the item shown.
        for (const char *name : {"d.mp4", "e.mp4", "f.mp4"})
            makeFile(QStringLiteral("waiting/세 번째 항목 폴더입니다/") + QLatin1String(name));
        for (const char *folder : {"첫 번째", "두 번째", "세 번째"})
            view.addContent(work.filePath(QStringLiteral("waiting/%1 항목 폴더입니다").arg(QString::fromUtf8(folder))));
        QVERIFY(waitForEditorText(view, QStringLiteral("첫 설명")));
        // The page takes a while to answer the save of the first row.
        editorpage::slowDownAnswers(view.findChild<QWebEngineView *>(QStringLiteral("contentEditor"))->page(), 600);
        // Must be armed before the next line, which blocks in a nested event loop until the save
        // is answered. At 150 ms the timer fires well inside the 600 ms delay, so row 2 is chosen
        // while the switch to row 1 is still under way.
        QTimer::singleShot(150, &view, [&] { list(view)->setCurrentIndex(view.contents()->index(2, 0)); });
        list(view)->setCurrentIndex(view.contents()->index(1, 0));
        // The outer call, which asked for row 1, returns last, yet it must not bring its own row
        // back over the later choice.
        QCOMPARE(list(view)->currentIndex().row(), 2);
        QCOMPARE(editor(view)->currentItem(), view.contents()->item(2));
        QCOMPARE(view.findChild<QTreeView *>(QStringLiteral("fileListView"))->model()->rowCount(), 3);
        QCOMPARE(view.findChild<QLineEdit *>(QStringLiteral("contentTitleEdit"))->text(),
                 view.contentAt(2)->title);
    }

    // While a row switch's save waits for the page, the file list still
    // shows the previous row's files: their remove buttons must not act on
    // the newly chosen row (a one-file row would take that row away).
    void fileRemovedWhileTheSwitchWaitsLeavesTheChosenRow()
    {
        UploadView view;
        makeFile("removing/첫 번째 항목 폴더입니다/info.txt", codepage::toLocal8Bit(QStringLiteral("첫 설명")));
        makeFile("removing/첫 번째 항목 폴더입니다/a.mp4");
        makeFile("removing/두 번째 항목 폴더입니다/b.mp4");
        makeFile("removing/두 번째 항목 폴더입니다/c.mp4");
        for (const char *folder : {"첫 번째", "두 번째"})
            view.addContent(work.filePath(QStringLiteral("removing/%1 항목 폴더입니다").arg(QString::fromUtf8(folder))));
        QVERIFY(waitForEditorText(view, QStringLiteral("첫 설명")));
        auto *files = view.findChild<QTreeView *>(QStringLiteral("fileListView"));
        QCOMPARE(files->model()->rowCount(), 1);
        editorpage::slowDownAnswers(view.findChild<QWebEngineView *>(QStringLiteral("contentEditor"))->page(), 600);
        // Starts as false, so the check after the switch fails both when the timer did not fire
        // and when it fired too late.
        bool pressedWhileSaving = false;
        QTimer::singleShot(150, &view, [&] {
            // Read before the click, so that it describes the moment at which the button is
            // pressed.
            pressedWhileSaving = editor(view)->isSaving();
            QWidget *cell = files->indexWidget(files->model()->index(0, 0));
            QVERIFY(cell);
            cell->findChild<QPushButton *>(QStringLiteral("fileRemoveButton"))->click();
        });
        list(view)->setCurrentIndex(view.contents()->index(1, 0));
        QVERIFY(pressedWhileSaving);
        // Both items must survive, and the second must keep both files: the click came from the
        // first item's list and may not be applied to the row just chosen.
        QCOMPARE(titles(view).size(), 2);
        QCOMPARE(view.contentAt(1)->files.size(), 2);
        QCOMPARE(list(view)->currentIndex().row(), 1);
        QCOMPARE(editor(view)->currentItem(), view.contents()->item(1));
        QCOMPARE(files->model()->rowCount(), 2);
    }

    void savedTitleRefreshesTheRow()
    {
        UploadView view;
        view.addContent(makeFile("saved/a.mp4"));
        // The title is changed behind the view's back, so the row can only learn of it through the
        // slot called next. That slot is invoked by name, which works whatever its access level,
        // and runs directly in this thread.
        view.contentAt(0)->title = QStringLiteral("  새   제목  ");
        QMetaObject::invokeMethod(&view, "onContentSaved", Q_ARG(QStandardItem *, view.contents()->item(0)));
        QCOMPARE(view.titleViewAt(0)->fullTitle(), QStringLiteral("새 제목"));
    }

    void copyrightListOpensTheSitePage()
    {
        // Has to exist before the click in order to note the address being opened.
        UrlRecorder recorder;
        UploadView view;
        button(view, "openCopyrightListButton")->click();
        QCOMPARE(recorder.opened, QList<QUrl>({QUrl(standinOrigin() + "/html/copyright/copy_05.php")}));
    }

    void imageButtonsKeepTheirTexts()
    {
        UploadView view;
        // Blanks the button texts as a style sheet with image buttons would, so the names have to
        // survive in the accessible names.
        view.setStyleSheet(QStringLiteral("QPushButton { qproperty-text: \"\"; }"));
        // Properties set from a style sheet take effect when a widget is polished. This does so
        // for the view and its children without showing the window.
        view.ensurePolished();
        const QHash<QString, QString> expected = {
            {"openCopyrightListButton", "저작권 목록"}, {"fileSelectButton", "파일 업로드"},
            {"folderSelectButton", "폴더 업로드"}, {"contentListAllSelectButton", "전체 선택"},
            {"contentListSelectDeleteButton", "선택 삭제"}, {"registerContentButton", "컨텐츠 등록"}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(button(view, qPrintable(it.key()))->accessibleName(), it.value());
        QVERIFY(button(view, "openPayContentListButton")->isHidden());
    }
};

UPLOADVIEW_TEST_MAIN(UploadViewAddingTest)

#include "tst_uploadviewadding.moc"
