// The content detail editor: showing an item, the checks and the save
// against the stand-in editor page, the bounded wait for the page, rows
// that change or leave while a save waits, and the two dialogs it opens.
#include "ContentData.h"
#include "ContentDetailEditor.h"
#include "CustomSpinBox.h"
#include "DialogAnswerer.h"
#include "EditorFixture.h"
#include "ExtractSnapshotDialog.h"
#include "ImageUploadDialog.h"
#include "LocalCodePage.h"
#include "WebObject.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

// Tests the editor for an item's title and body, whose body field is a real web page loaded from a
// local server. Text moves two ways: setItem() sends the body to the page, and a save asks the
// page for its HTML, waits a limited time, checks title and body, then writes both into the record
// and emits a signal. The page loads and answers asynchronously, so most tests first wait until it
// is ready and shows the expected text. The server is shared, while each test has its own editor
// and model.
Q_DECLARE_METATYPE(QStandardItem *)

using namespace editortest;

namespace {

// Passes both length checks, so a test about the body or the wait does not stop at the title. It
// has 13 characters, and with its 9 syllables counted twice a width of 22 out of 70. It is already
// simplified, so a save stores it unchanged.
const QString GoodTitle = QStringLiteral("[영화] 좋은 제목입니다");

// Adds a row whose item carries a shared pointer to the record. The model owns the item once it is
// appended, but the returned pointer keeps the record alive after the row is gone, so a test can
// still look into it.
QSharedPointer<CONTENT_DATA> addRow(QStandardItemModel &model, const QString &title, const QString &body)
{
    auto record = QSharedPointer<CONTENT_DATA>::create();
    record->title = title;
    record->body = body;
    QStandardItem *item = record->takeItem();
    item->setData(QVariant::fromValue(record), ContentDataRole);
    model.appendRow(item);
    return record;
}

// The widgets are found by object name, so renaming one in the editor makes this return null.
QLineEdit *titleEdit(ContentDetailEditor &editor)
{
    return editor.findChild<QLineEdit *>("contentTitleEdit");
}

QWebEngineView *editorView(ContentDetailEditor &editor)
{
    return editor.findChild<QWebEngineView *>("contentEditor");
}

// Waits for the editor's page, then shows `item`; false when the page does
// not get ready.
bool openWhenReady(ContentDetailEditor &editor, QStandardItem *item)
{
    if (!waitForEditor(editorView(editor)))
        return false;
    // This returns before the page shows the item's body. A test that depends on the shown text
    // has to wait for it.
    editor.setItem(item);
    return true;
}

// Puts `html` into the editor's page and waits until the page holds it.
bool showInPage(ContentDetailEditor &editor, const QString &html)
{
    return showInEditor(editor.editorObject(), editorView(editor), html);
}

} // namespace

class ContentDetailEditorTest : public QObject {
    Q_OBJECT
    fakehttp::Server server;

private slots:
    void initTestCase()
    {
        // The item pointer is an argument of the save signal, and QSignalSpy can keep an argument
        // only if its type is known to the meta-type system.
        qRegisterMetaType<QStandardItem *>("QStandardItem*");
        QVERIFY(startEditorSite(server));
    }

    void showingAnItemFillsTheFieldsAndEnablesThePanel()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, QStringLiteral("<p>본문 100% &amp; a+b</p>"));
        ContentDetailEditor editor;
        QVERIFY(!editor.isEnabled());
        QVERIFY(waitForEditor(editorView(editor)));
        QVERIFY(!editorView(editor)->acceptDrops());
        QCOMPARE(editorView(editor)->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(!editor.findChild<QWidget *>("contentTitleColorPicker"));

        editor.setItem(model.item(0));
        QVERIFY(editor.isEnabled());
        QCOMPARE(titleEdit(editor)->text(), GoodTitle);
        // The body travels to the page asynchronously, so the page is asked again until it
        // matches. The percent sign, the plus and the escaped ampersand must come back as they
        // were.
        QTRY_COMPARE(editorHtml(editorView(editor)), record->body);

        // Showing no item has to clear the title and the page as well as disable the panel, or the
        // last item's text would stay on view.
        editor.setItem(nullptr);
        QVERIFY(!editor.isEnabled());
        QVERIFY(titleEdit(editor)->text().isEmpty());
        QTRY_VERIFY(editorHtml(editorView(editor)).isEmpty());
    }

    // An item shown before the page has loaded reaches it once it has.
    void itemShownBeforeThePageLoadedReachesItLater()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, QStringLiteral("<p>일찍 보인 본문</p>"));
        ContentDetailEditor editor;
        editor.setItem(model.item(0));
        // Makes sure that the item really was shown too early. With the page already attached, the
        // test would pass without covering the late delivery.
        QVERIFY(!editor.editorObject()->isPageAttached());
        QVERIFY(waitForEditor(editorView(editor)));
        QTRY_COMPARE(editorHtml(editorView(editor)), record->body);
    }

    // Markup from outside (a description file; a header or a site's image
    // fragment in the body) keeps its formatting in the signed-in page but
    // runs nothing: no request with the seller's session, no call of webObj.
    void outsideMarkupRunsNothingInThePage_data()
    {
        QTest::addColumn<bool>("fromDescriptionFile");
        QTest::newRow("info.txt") << true;
        QTest::newRow("body from elsewhere") << false;
    }

    void outsideMarkupRunsNothingInThePage()
    {
        QFETCH(bool, fromDescriptionFile);
        const QString formatted = QStringLiteral(
            "<p><b>굵은</b> 설명과 <font color=\"#ff0000\">빨간 글</font></p><ul><li>하나</li></ul>");
        const QString hostile =
            formatted
            + QStringLiteral("<img src=x onerror=\"fetch('/www/SellerUpload/upload_action',"
                             "{method:'POST',credentials:'include',body:'title=x'})\">"
                             "<img src=y onerror=\"webObj.editorData='<p>page wrote</p>'\">");
        const QString cleaned = formatted + QStringLiteral("<img src=\"x\"><img src=\"y\">");

        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath("item"));
        QFile description(folder.filePath("item/info.txt"));
        QVERIFY(description.open(QIODevice::WriteOnly));
        description.write(codepage::toLocal8Bit(hostile));
        description.close();
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, fromDescriptionFile ? QString() : hostile);
        if (fromDescriptionFile) {
            record->path = folder.filePath("item");
            record->scanFiles();
        }

        ContentDetailEditor editor;
        QVERIFY(waitForEditor(editorView(editor)));
        server.clearRequests();
        editor.setItem(model.item(0));
        // Both pictures were fetched, so their error handlers had their turn.
        QTRY_VERIFY(!server.requestsTo("/html/contents/x").isEmpty() && !server.requestsTo("/html/contents/y").isEmpty());
        QTest::qWait(500);
        // Only the pictures, and the icon the web engine asks for by itself.
        const QList<QByteArray> allowed{"/html/contents/x", "/html/contents/y", "/favicon.ico"};
        for (const fakehttp::Request &request : server.requests())
            QVERIFY2(request.method == "GET" && allowed.contains(request.path),
                     (request.method + ' ' + request.target).constData());
        QVERIFY(editor.editorObject()->getEditorData().isEmpty());
        QCOMPARE(editorHtml(editorView(editor)), cleaned);
        if (fromDescriptionFile)
            QCOMPARE(record->body, cleaned);
    }

    // The two length limits measure differently. The lower one counts characters, so 10 pass and 9
    // fail. The upper one counts width, with a Korean syllable as two: 35 syllables make 70 and
    // pass, 36 make 72 and fail, just as 70 letters pass and 71 fail.
    void checksComeInOrder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message"); // empty: saved
        const QString body = QStringLiteral("<p>내용</p>");
        // Four spaces are reported as an empty title and not as a short one, so surrounding white
        // space is dropped before the length is looked at.
        QTest::newRow("blank title") << "    " << body << "게시물 제목이 비어 있습니다.";
        QTest::newRow("9 characters") << "123456789" << body << "게시물 제목은 10자 이상 입니다.";
        QTest::newRow("10 characters") << "1234567890" << body << "";
        QTest::newRow("35 syllables") << QString(35, QChar(0xAC00)) << body << "";
        QTest::newRow("36 syllables") << QString(36, QChar(0xAC00)) << body
                                      << "게시물 제목은 영문 70자 또는 한글 35자 이하 입니다.";
        QTest::newRow("70 letters") << QString(70, 'a') << body << "";
        QTest::newRow("71 letters") << QString(71, 'a') << body << "게시물 제목은 영문 70자 또는 한글 35자 이하 입니다.";
        QTest::newRow("empty description") << GoodTitle << " \n "
                                           << "게시물 내용이 없습니다. 내용 작성후 변경사항 저장 버튼을 눌러주세요.";
        // Both parts are wrong here, the title with 5 characters and the body with none. The
        // message about the title must win.
        QTest::newRow("short title first") << "짧은 제목" << "" << "게시물 제목은 10자 이상 입니다.";
    }

    void checksComeInOrder()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, message);
        QStandardItemModel model;
        auto record = addRow(model, "old title", "old body");
        ContentDetailEditor editor;
        editor.setItem(model.item(0));
        titleEdit(editor)->setText(title);
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        dialogsupport::DialogAnswerer answers;
        if (!message.isEmpty())
            answers.accept();
        // The body is handed in directly, so the page is not asked and the test need not wait for
        // it to load.
        editor.onContentEditorSave(body);
        if (message.isEmpty()) {
            QCOMPARE(saved.count(), 1);
            QCOMPARE(saved[0][0].value<QStandardItem *>(), model.item(0));
            QCOMPARE(record->title, title.simplified());
            QCOMPARE(record->body, body);
        } else {
            QCOMPARE(answers.messages(), QStringList{message});
            QCOMPARE(saved.count(), 0);
            // A refused save must leave both fields alone, also when only one of them was wrong.
            QCOMPARE(record->title, QStringLiteral("old title"));
            QCOMPARE(record->body, QStringLiteral("old body"));
        }
    }

    // The save button reads the page: the title is stored simplified, the
    // body as the page gave it minus empty paragraphs.
    void saveReadsThePage()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, QString());
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));
        titleEdit(editor)->setText(QStringLiteral("  [드라마]   새   제목입니다  "));
        // The empty paragraphs at the start and in the middle must go, while the two spaces before
        // the last line's text stay: the body is not simplified the way the title is.
        const QString page = QStringLiteral("<p><br></p><p>가 100% a+b &amp; c=d</p><p><br></p><p>  둘째 줄</p>");
        QVERIFY(showInPage(editor, page));
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        editor.findChild<QPushButton *>("contentEditSaveButton")->click();
        QCOMPARE(saved.count(), 1); // over when the click returns
        QCOMPARE(record->title, QStringLiteral("[드라마] 새 제목입니다"));
        QCOMPARE(record->body, QStringLiteral("<p>가 100% a+b &amp; c=d</p><p>  둘째 줄</p>"));

        // Only empty paragraphs: no description.
        QVERIFY(showInPage(editor, QStringLiteral("<p><br></p>")));
        dialogsupport::DialogAnswerer answers;
        answers.accept();
        editor.onContentEditorSave();
        QCOMPARE(answers.messages(),
                 QStringList{"게시물 내용이 없습니다. 내용 작성후 변경사항 저장 버튼을 눌러주세요."});
        // Still the one save from above; the refused one adds no signal.
        QCOMPARE(saved.count(), 1);
    }

    // The page cannot leave the editor for a blank page, by script or by a
    // load. The engine commits such a page without asking, so it is undone:
    // the editor page comes back with the item's content, and a later save
    // reads it.
    void blankPageIsUndoneAndSavesStillWork()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, QStringLiteral("<p>저장된 내용</p>"));
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));
        QWebEngineView *view = editorView(editor);
        const QUrl editorUrl = view->url();
        QTRY_COMPARE(editorHtml(view), QStringLiteral("<p>저장된 내용</p>"));
        for (const char *leave : {"script", "load"}) {
            if (QByteArray(leave) == "script")
                runScript(view->page(), "location.href = 'about:blank'; true;");
            else
                view->page()->load(QUrl(QStringLiteral("about:blank")));
            QTRY_VERIFY_WITH_TIMEOUT(editorHtml(view) == QStringLiteral("<p>저장된 내용</p>")
                                         && view->url() == editorUrl, 15000);
        }
        QVERIFY(showInPage(editor, QStringLiteral("<p>새 내용</p>")));
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        dialogsupport::DialogAnswerer answers(2000);
        editor.onContentEditorSave();
        QCOMPARE(answers.answeredCount(), 0);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(record->body, QStringLiteral("<p>새 내용</p>"));
    }

    void saveWithoutAnItemDoesNothing()
    {
        ContentDetailEditor editor;
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        dialogsupport::DialogAnswerer answers(300);
        editor.onContentEditorSave();
        editor.onContentEditorSave(QStringLiteral("<p>x</p>"));
        // Leaves time for a late dialog or signal to turn up before the checks that there was
        // none.
        QTest::qWait(100);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(answers.answeredCount(), 0);
        QVERIFY(!dialogsupport::DialogAnswerer::currentModalDialog());
    }

    // The wait is bounded: a page that does not answer in time stores
    // nothing and says so; its late answer is ignored.
    void pageThatDoesNotAnswerInTimeStoresNothing()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, "old body");
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));
        QVERIFY(showInPage(editor, QStringLiteral("<p>새 내용</p>")));
        // The page takes longer to answer than the editor waits.
        editorpage::slowDownAnswers(editorView(editor)->page(), 1500);
        editor.setSaveAnswerTimeout(300);
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        dialogsupport::DialogAnswerer answers;
        answers.accept();
        QElapsedTimer clock;
        clock.start();
        editor.onContentEditorSave();
        QVERIFY(clock.elapsed() < 1400);
        QCOMPARE(answers.answeredCount(), 1);
        QVERIFY(answers.messages().first().contains(QStringLiteral("저장하지 못했습니다")));
        QTest::qWait(1600); // the late answer arrives and is dropped
        QCOMPARE(saved.count(), 0);
        QCOMPARE(record->body, QStringLiteral("old body"));
        QVERIFY(!editor.isSaving());
    }

    // Another row shown while the page is asked: the answer and the title
    // typed at the start go into the item that was open then.
    void saveGoesIntoTheItemOpenWhenItStarted()
    {
        QStandardItemModel model;
        auto first = addRow(model, GoodTitle, "<p>first</p>");
        auto second = addRow(model, "[방송] 두 번째 항목입니다", "<p>second</p>");
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));
        titleEdit(editor)->setText(QStringLiteral("[영화] 고친 첫 제목입니다"));
        QVERIFY(showInPage(editor, QStringLiteral("<p>고친 첫 내용</p>")));
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        // A zero timer fires once the event loop runs, and that first happens while the save waits
        // for the page. The other row is therefore shown after the save has started and before its
        // answer is there.
        QTimer::singleShot(0, &editor, [&] { editor.setItem(model.item(1)); });
        editor.onContentEditorSave();
        QCOMPARE(editor.currentItem(), model.item(1));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved[0][0].value<QStandardItem *>(), model.item(0));
        QCOMPARE(first->title, QStringLiteral("[영화] 고친 첫 제목입니다"));
        QCOMPARE(first->body, QStringLiteral("<p>고친 첫 내용</p>"));
        // The second row is the one on view when the answer comes, and still none of the first
        // row's text may end up in it.
        QCOMPARE(second->title, QStringLiteral("[방송] 두 번째 항목입니다"));
        QCOMPARE(second->body, QStringLiteral("<p>second</p>"));
    }

    // A save right after another item was shown reads that item's body from
    // the page, never the body of the item shown before it.
    void saveRightAfterShowingAnItemReadsThatItem()
    {
        ContentDetailEditor editor;
        QStandardItemModel model;
        auto first = addRow(model, GoodTitle, "<p>first</p>");
        QVERIFY(waitForEditor(editorView(editor)));
        editor.setItem(model.item(0));
        QTRY_COMPARE(editorHtml(editorView(editor)), first->body);
        QTest::qWait(200); // the page has taken it and is idle again
        auto second = addRow(model, "[방송] 두 번째 항목입니다", "<p>second</p>");
        editor.setItem(model.item(1));
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        // Nothing waits between showing the item and saving. The page may still hold the first
        // body at this moment, so the answer is right only if the new body reaches the page before
        // the question does.
        editor.onContentEditorSave();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(second->body, QStringLiteral("<p>second</p>"));
        QCOMPARE(first->body, QStringLiteral("<p>first</p>"));
    }

    // A row removed while its save waits gets nothing and reports nothing.
    void rowRemovedDuringTheWaitGetsNothing()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, "<p>old</p>");
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));
        QVERIFY(showInPage(editor, QStringLiteral("<p>new</p>")));
        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        // Fires during the save's wait. Removing the row deletes its QStandardItem, so the save
        // must notice that and not use the pointer it started with.
        QTimer::singleShot(0, &model, [&] { model.removeRow(0); });
        editor.onContentEditorSave();
        QCOMPARE(saved.count(), 0);
        QCOMPARE(record->body, QStringLiteral("<p>old</p>"));
    }

    // The upload view saves the shown item whenever the current row changes;
    // when the current row is removed, that must not save into it.
    void removingTheCurrentRowSavesNothingIntoIt()
    {
        QStandardItemModel model;
        auto removed = addRow(model, GoodTitle, "<p>removed</p>");
        auto next = addRow(model, "[방송] 다음 항목입니다", "<p>next</p>");
        ContentDetailEditor editor;
        QVERIFY(waitForEditor(editorView(editor)));
        // This comes before the list gets the model. Qt calls slots in the order of their
        // connection, so what the editor connects to the model here runs ahead of the list's own
        // handling of a removed row.
        editor.watchModel(&model);
        QListView list;
        list.setModel(&model);
        connect(list.selectionModel(), &QItemSelectionModel::currentRowChanged, &editor,
                [&](const QModelIndex &current, const QModelIndex &previous) {
                    // When the current row is removed, the selection moves on while that row is
                    // still in the model. The previous index is then valid, and a save is asked
                    // for just as with an ordinary change of row.
                    if (previous.isValid())
                        editor.onContentEditorSave();
                    // The record hangs on the item in the first column, whichever column is
                    // current. Without a current row the model returns null, and the editor is
                    // cleared.
                    editor.setItem(model.itemFromIndex(current.siblingAtColumn(0)));
                });
        list.setCurrentIndex(model.index(0, 0));
        QCOMPARE(editor.currentItem(), model.item(0));
        // Title and page now both differ from the record, so a save into the removed row would
        // show in either field.
        titleEdit(editor)->setText(QStringLiteral("[영화] 지우기 전에 고친 제목"));
        QVERIFY(showInPage(editor, QStringLiteral("<p>edited</p>")));

        QSignalSpy saved(&editor, &ContentDetailEditor::fireContentDetailEditorSave);
        model.removeRow(0);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(removed->title, GoodTitle);
        QCOMPARE(removed->body, QStringLiteral("<p>removed</p>"));
        // The second row has moved up to row 0, and the editor must show it with its own title.
        QCOMPARE(editor.currentItem(), model.item(0));
        QCOMPARE(titleEdit(editor)->text(), next->title);
    }

    // The category name decides. The alert must be the only dialog that opens, so its class is
    // checked too; a frame dialog would appear in that list under another name.
    void adultItemsGetNoFrameExtraction()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, "<p>x</p>");
        record->mainCateName = QStringLiteral("성인");
        ContentDetailEditor editor;
        editor.setItem(model.item(0));
        dialogsupport::DialogAnswerer answers;
        answers.accept();
        editor.findChild<QPushButton *>("extractSnapshotButton")->click();
        QCOMPARE(answers.messages(), QStringList{"성인 카테고리는 이미지 추출이 허용되지 않습니다."});
        QCOMPARE(answers.dialogClasses(), QStringList{"CustomAlertDialog"});
    }

    // Frames and pictures are inserted into the page joined with "<br>".
    void dialogFragmentsGoIntoThePage()
    {
        QStandardItemModel model;
        auto record = addRow(model, GoodTitle, "<p>본문</p>");
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));
        QTRY_COMPARE(editorHtml(editorView(editor)), QStringLiteral("<p>본문</p>"));
        editor.findChild<CustomSpinBox *>("extractSnapshotCountSpinBox")->setValue(4);

        dialogsupport::DialogAnswerer answers;
        // A capture tool that takes a moment and finds nothing: the dialog
        // closes by itself once its worker is done, and the fragments stand
        // in for the uploaded frames.
        QTemporaryDir scratch;
        const QString video = scratch.filePath("clip.mp4");
        const QString tool = scratch.filePath("slow-tool.sh");
        QFile(video).open(QIODevice::WriteOnly);
        {
            // The inner block closes the file, so the script is completely written before anything
            // runs it.
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The second of sleep keeps the dialog open long enough for the answerer to reach it
            // and connect to its finished signal.
            script.write("#!/bin/sh\nsleep 1\n");
        }
        // The owner's execute permission is needed, or the script could not be started as a
        // program.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExtractSnapshotDialog::setToolProgram(tool);
        auto file = QSharedPointer<FILE_DATA>::create();
        file->path = video;
        file->name = "clip.mp4";
        record->files = {file};
        answers.answerWith([](QDialog *dialog) {
            auto *frames = qobject_cast<ExtractSnapshotDialog *>(dialog);
            QVERIFY(frames);
            // finished is emitted before a dialog's exec() returns, so the list is filled by the
            // time the code that opened the dialog goes on.
            connect(frames, &QDialog::finished, frames, [frames] {
                frames->htmlList = QStringList{QStringLiteral("<img src=\"f1.jpg\">"),
                                               QStringLiteral("<img src=\"f2.jpg\">")};
            });
        });
        editor.findChild<QPushButton *>("extractSnapshotButton")->click();
        QTRY_COMPARE(editorHtml(editorView(editor)),
                     QStringLiteral("<p>본문</p><img src=\"f1.jpg\"><br><img src=\"f2.jpg\">"));
        // The tool is set for the class and not for one dialog. Left in place, it would point
        // later dialogs to a script that is deleted together with the scratch folder.
        ExtractSnapshotDialog::setToolProgram(QString());

        // Empties the page between the two halves, so that the last comparison sees nothing but
        // the pictures.
        emit editor.editorObject()->editorDataChanged(QString());
        QTRY_VERIFY(editorHtml(editorView(editor)).isEmpty());
        answers.answerWith([](QDialog *dialog) {
            auto *images = qobject_cast<ImageUploadDialog *>(dialog);
            QVERIFY(images);
            images->imageHtmlList = QStringList{QStringLiteral("<img src=\"p1.jpg\">"), QStringLiteral("<img src=\"p2.jpg\">")};
            images->accept();
        });
        // This time the request starts in the page: a click on its photo button makes the editor
        // open the upload dialog. That happens outside this call, so the next line waits for it.
        // The 2 there counts the frame dialog as well.
        runScript(editorView(editor)->page(), "document.getElementById('photoButton').click();");
        QVERIFY(answers.waitForAnswered(2));
        QTRY_COMPARE(editorHtml(editorView(editor)), QStringLiteral("<img src=\"p1.jpg\"><br><img src=\"p2.jpg\">"));
        QVERIFY(answers.errors().isEmpty());
        QCOMPARE(record->body, QStringLiteral("<p>본문</p>")); // the record changes only on a save
    }

    // A page that calls openPhotoUpload() 200 times gets one image dialog;
    // the calls made while it is open are dropped, and a call after it
    // closed opens the next one.
    void onePictureDialogAtATime()
    {
        QStandardItemModel model;
        addRow(model, GoodTitle, "<p>본문</p>");
        ContentDetailEditor editor;
        QVERIFY(openWhenReady(editor, model.item(0)));

        // Closes each image dialog: the first after a while, as a seller
        // would, later ones at once (so that the old behaviour ends too).
        int opened = 0;
        QElapsedTimer firstShown;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, &closer, [&] {
            auto *dialog = qobject_cast<ImageUploadDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!dialog->property("counted").toBool()) {
                dialog->setProperty("counted", true);
                if (++opened == 1)
                    firstShown.start();
            }
            if (opened > 1 || firstShown.elapsed() > 800)
                dialog->reject();
        });
        closer.start();
        runScript(editorView(editor)->page(), "for (var i = 0; i < 200; ++i) webObj.openPhotoUpload(); true;");
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        QTest::qWait(1500);
        QCOMPARE(opened, 1);

        runScript(editorView(editor)->page(), "document.getElementById('photoButton').click(); true;");
        QTRY_COMPARE_WITH_TIMEOUT(opened, 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
    }

    void frameCountOutlivesTheEditor()
    {
        QSettings().setValue("snap_count", 6);
        {
            // The inner block destroys the editor, so the changed count has to be in the settings
            // by the time it ends.
            ContentDetailEditor editor;
            auto *count = editor.findChild<CustomSpinBox *>("extractSnapshotCountSpinBox");
            QCOMPARE(count->value(), 6);
            count->setValue(8);
        }
        QCOMPARE(QSettings().value("snap_count").toInt(), 8);
        // A stored count of 40 is not taken over. The box then starts at 1 and not at the upper
        // end of its range.
        QSettings().setValue("snap_count", 40);
        ContentDetailEditor editor;
        QCOMPARE(editor.findChild<CustomSpinBox *>("extractSnapshotCountSpinBox")->value(), 1);
    }
};

// This main() sets the organization and application names that QSettings() needs when it is built
// without arguments, as in the frame count test. It also turns on shared OpenGL contexts before
// the application object exists, which Qt WebEngine requires.
EDITOR_TEST_MAIN(ContentDetailEditorTest)

#include "tst_contentdetaileditor.moc"
