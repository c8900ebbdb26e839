// The default-settings page: what it reads from and writes to the settings
// store, the adult lock, and the header and footer editors against the
// stand-in editor page.
#include "CategoryComboBox.h"
#include "CustomSpinBox.h"
#include "DefaultSetupView.h"
#include "ApplicationSetup.h"
#include "DialogAnswerer.h"
#include "EditorFixture.h"
#include "ImageUploadDialog.h"
#include "WebObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QWebEngineView>
#include <QtTest>

using namespace editortest;

namespace {

// The lookup matches object name and type together and searches nested children too, so the
// buttons inside the spin box are found from the page. A name with the wrong type counts as
// missing. qFatal ends the whole run, which is why callers use the returned pointer without a null
// check.
template <typename T>
T *part(QWidget &page, const char *name)
{
    T *widget = page.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

QWebEngineView *headerView(QWidget &page) { return part<QWebEngineView>(page, "webEngineTopContentBodySetup"); }
QWebEngineView *footerView(QWidget &page) { return part<QWebEngineView>(page, "webEngineBottomContentBodySetup"); }

} // namespace

// The settings store links the tests to the page. Tests of stored values write them first, then
// build a DefaultSetupView or emit fireVisible, and read the store back through their own
// QSettings. The left side is filled by construction; the two editors are filled after
// fireVisible. The server member outlives the pages, which are local to the test functions.
class DefaultSetupViewTest : public QObject {
    Q_OBJECT
    fakehttp::Server server;

private slots:
    // Qt Test skips the test functions when initTestCase fails, so no page is built without a
    // running editor site.
    void initTestCase() { QVERIFY(startEditorSite(server)); }
    // Runs before each test function. Keys a test does not set are therefore absent, and nothing
    // saved by the previous test can leak in.
    void init() { QSettings().clear(); }

    void leftSideComesFromTheStore()
    {
        QSettings settings;
        settings.setValue("main_cate", "드라마");
        settings.setValue("sub_cate", "일본드라마");
        settings.setValue("is_adult", true);
        settings.setValue("title_header", "  [머리]   말 ");
        settings.setValue("snap_check", true);
        settings.setValue("snap_pre_count", 7);
        // The values must be in the store before this line: fireVisible is never emitted here, so
        // construction alone has to load the left side.
        DefaultSetupView page;
        QCOMPARE(part<CategoryComboBox>(page, "defaultMainCateComboBox")->currentText(), QStringLiteral("드라마"));
        QCOMPARE(part<CategoryComboBox>(page, "defaultSubCateComboBox")->currentText(), QStringLiteral("일본드라마"));
        QVERIFY(part<QCheckBox>(page, "checkBoxDefaultAdult")->isChecked());
        // The stored flag ticks the box, while the category decides whether it is locked. This
        // category does not lock it, so it is ticked and still enabled.
        QVERIFY(part<QCheckBox>(page, "checkBoxDefaultAdult")->isEnabled());
        // Whitespace is simplified on reading as well: the outer spaces go and the three inner
        // ones become one.
        QCOMPARE(part<QLineEdit>(page, "lineEditDefaultTitleHeader")->text(), QStringLiteral("[머리] 말"));
        QVERIFY(part<QCheckBox>(page, "checkBoxPreSnapshot")->isChecked());
        // The stored 7 differs from 3, the count a reset gives, so a page that ignored the store
        // would fail here.
        QCOMPARE(part<CustomSpinBox>(page, "spinBoxPreSnapshotCount")->value(), 7);
        // The title-item row is gone with its picker.
        QVERIFY(!page.findChild<QWidget *>("defaultTitleColorPicker"));
        QVERIFY(!page.findChild<QWidget *>("label_8"));
    }

    // With the uploader's style sheet the buttons are pictures without text;
    // they keep their text as their accessible name.
    void pictureButtonsKeepTheirTextsAsNames()
    {
        // The sheet belongs to the application, not to the page, so it has to be taken off again
        // at the end or later tests would run with it.
        qApp->setStyleSheet(buildApplicationStyleSheet());
        DefaultSetupView page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Pairs of object name and expected accessible name. Both halves of the page use the same
        // two texts, so the object names are what tells the save and reset buttons apart.
        const QList<QPair<const char *, QString>> buttons{
            {"buttonContentDefaultSave", "설정 저장"}, {"buttonContentDefaultReset", "초기화"},
            {"buttonContentCateAndTitleSave", "설정 저장"}, {"buttonContentCateAndTitleReset", "초기화"},
            {"minusButton", "하나 줄이기"}, {"plushButton", "하나 늘리기"}};
        for (const auto &button : buttons) {
            auto *widget = part<QPushButton>(page, button.first);
            QVERIFY2(widget->text().isEmpty(), button.first);
            QCOMPARE(widget->accessibleName(), button.second);
        }
        // These widgets have different types, so they are looked up as plain QWidget. Their names
        // must merely be present; the wording is left open.
        for (const char *name : {"lineEditDefaultTitleHeader", "defaultMainCateComboBox", "checkBoxDefaultAdult",
                                 "spinBoxPreSnapshotCount", "webEngineTopContentBodySetup",
                                 "webEngineBottomContentBodySetup"})
            QVERIFY2(!part<QWidget>(page, name)->accessibleName().isEmpty(), name);
        qApp->setStyleSheet(QString());
    }

    void adultCategoryLocksTheAdultBox()
    {
        // No is_adult value is stored, so the tick checked below can come from the category alone.
        QSettings().setValue("main_cate", "성인");
        DefaultSetupView page;
        auto *adult = part<QCheckBox>(page, "checkBoxDefaultAdult");
        auto *main = part<CategoryComboBox>(page, "defaultMainCateComboBox");
        QVERIFY(adult->isChecked() && !adult->isEnabled());
        // Clicking the icon or the text does nothing while it is locked.
        QTest::mouseClick(part<QLabel>(page, "adultIconLabel"), Qt::LeftButton);
        QVERIFY(adult->isChecked());

        main->setCurrentIndex(main->findText("영화"));
        QVERIFY(adult->isChecked() && adult->isEnabled()); // unlocked, still on
        // After a change of main category the sub category stands at its first entry.
        QCOMPARE(part<CategoryComboBox>(page, "defaultSubCateComboBox")->currentIndex(), 0);
        // With the lock gone, a click on the label toggles the box just as a click on the box
        // would: on becomes off.
        QTest::mouseClick(part<QLabel>(page, "adultTextLabel"), Qt::LeftButton);
        QVERIFY(!adult->isChecked());
        // The second press of a double click arrives as a double-click event.
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
        // Two quick presses must toggle twice, so this event has to count as a press too and turn
        // the box back on. sendEvent delivers it before returning and takes no ownership, so the
        // event can live on the stack.
        QApplication::sendEvent(part<QLabel>(page, "adultIconLabel"), &doubleClick);
        QVERIFY(adult->isChecked());

        main->setCurrentIndex(main->findText("성인"));
        QVERIFY(adult->isChecked() && !adult->isEnabled());
    }

    void leftSaveWritesSimplifiedValuesAndResetWritesNothing()
    {
        DefaultSetupView page;
        auto *main = part<CategoryComboBox>(page, "defaultMainCateComboBox");
        main->setCurrentIndex(main->findText("방송"));
        auto *sub = part<CategoryComboBox>(page, "defaultSubCateComboBox");
        // Entry 1 is chosen because 0 is where the box stands after a main change; a save that
        // ignored the choice would then show. The name is read from the box, so the test does not
        // depend on the wording of the list.
        sub->setCurrentIndex(1);
        const QString subName = sub->currentText();
        // The leading tab, the doubled space and the trailing space must all be gone in the store:
        // the expected value is "[고화질] 1080p".
        part<QLineEdit>(page, "lineEditDefaultTitleHeader")->setText("\t[고화질]  1080p ");
        part<QLineEdit>(page, "lineEditDefaultTitleFooter")->setText(" 끝  말 ");
        part<QCheckBox>(page, "checkBoxPreSnapshot")->setChecked(true);
        part<CustomSpinBox>(page, "spinBoxPreSnapshotCount")->setValue(5);
        part<QPushButton>(page, "buttonContentCateAndTitleSave")->click();

        // click() runs the connected slots before it returns, and QSettings objects on the same
        // store in one process see each other's changes at once, so no waiting is needed.
        QSettings settings;
        QCOMPARE(settings.value("main_cate").toString(), QStringLiteral("방송"));
        QCOMPARE(settings.value("sub_cate").toString(), subName);
        QCOMPARE(settings.value("is_adult").toBool(), false);
        QCOMPARE(settings.value("title_header").toString(), QStringLiteral("[고화질] 1080p"));
        QCOMPARE(settings.value("title_footer").toString(), QStringLiteral("끝 말"));
        QCOMPARE(settings.value("snap_check").toBool(), true);
        QCOMPARE(settings.value("snap_pre_count").toInt(), 5);

        // Reset goes to fixed defaults, not back to the saved values: the count drops from 5 to 3
        // although 5 is stored, and the main category returns to entry 0 while the store keeps the
        // saved one.
        part<QPushButton>(page, "buttonContentCateAndTitleReset")->click();
        QCOMPARE(main->currentIndex(), 0);
        QVERIFY(part<QLineEdit>(page, "lineEditDefaultTitleHeader")->text().isEmpty());
        QCOMPARE(part<CustomSpinBox>(page, "spinBoxPreSnapshotCount")->value(), 3);
        QVERIFY(!part<QCheckBox>(page, "checkBoxPreSnapshot")->isChecked());
        QCOMPARE(settings.value("main_cate").toString(), QStringLiteral("방송"));
        QCOMPARE(settings.value("title_header").toString(), QStringLiteral("[고화질] 1080p"));
    }

    // The editors show the stored HTML a second after the page became
    // visible, not before; a reset clears them and writes nothing.
    void editorsAreRefilledASecondAfterShowing()
    {
        QSettings settings;
        settings.setValue("content_header_check", true);
        settings.setValue("content_header", "<p>머리글</p>");
        settings.setValue("content_footer", "<p>꼬리글</p>");
        DefaultSetupView page;
        // Both pages are loaded before the clock starts, so loading time does not count towards
        // the measured second.
        QVERIFY(waitForEditor(headerView(page)));
        QVERIFY(waitForEditor(footerView(page)));
        QElapsedTimer clock;
        clock.start();
        // The signal is emitted by hand, so the page need not be shown. The check boxes must be
        // right as soon as the emit returns; the HTML alone comes later.
        emit page.fireVisible();
        QVERIFY(part<QCheckBox>(page, "checkBoxTopContentBodySetup")->isChecked());
        QVERIFY(!part<QCheckBox>(page, "checkBoxBottomContentBodySetup")->isChecked());
        QTest::qWait(500);
        // A busy machine can stretch the 500 ms wait. The editor is expected to be empty only
        // while clearly less than a second has passed; beyond 900 ms the refill may already be due
        // and the check is skipped.
        if (clock.elapsed() < 900)
            QVERIFY(editorHtml(headerView(page)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(editorHtml(headerView(page)), QStringLiteral("<p>머리글</p>"), 5000);
        // Together with the comparison above this fixes the lower bound: the HTML has been seen,
        // and that must not happen before 1000 ms.
        QVERIFY(clock.elapsed() >= 1000);
        QTRY_COMPARE(editorHtml(footerView(page)), QStringLiteral("<p>꼬리글</p>"));

        part<QPushButton>(page, "buttonContentDefaultReset")->click();
        QVERIFY(!part<QCheckBox>(page, "checkBoxTopContentBodySetup")->isChecked());
        // The check boxes clear at once, but the web page changes its content asynchronously, so
        // the editors are polled.
        QTRY_VERIFY(editorHtml(headerView(page)).isEmpty());
        QTRY_VERIFY(editorHtml(footerView(page)).isEmpty());
        QCOMPARE(settings.value("content_header").toString(), QStringLiteral("<p>머리글</p>"));
        QCOMPARE(settings.value("content_header_check").toBool(), true);
    }

    // The right-hand save stores what the pages answer, without empty paragraphs.
    void rightSaveStoresTheEditorsHtml()
    {
        DefaultSetupView page;
        page.setEditorRefillDelay(0);
        QVERIFY(waitForEditor(headerView(page)));
        QVERIFY(waitForEditor(footerView(page)));
        // The percent sign, plus, ampersand entity and equals sign would be altered by any URL or
        // form decoding on the way; the text must come back from the store unchanged.
        const QString typed = QStringLiteral("<p>가 100% a+b &amp; c=d</p>");
        emit page.headerObject()->editorDataChanged(typed);
        emit page.footerObject()->editorDataChanged(QStringLiteral("<p><br></p><p><br></p>"));
        // The page takes the text asynchronously. Saving before it has arrived would test the
        // timing instead of the stored value.
        QTRY_COMPARE(editorHtml(headerView(page)), typed);
        part<QCheckBox>(page, "checkBoxBottomContentBodySetup")->setChecked(true);
        QSettings settings;
        // The old value makes the last comparison meaningful: a missing key would also read as an
        // empty string, but replacing "old" takes a real write.
        settings.setValue("content_footer", "old");
        part<QPushButton>(page, "buttonContentDefaultSave")->click();
        QCOMPARE(settings.value("content_footer_check").toBool(), true);
        QCOMPARE(settings.value("content_header_check").toBool(), false);
        // The check boxes were compared directly because the click stores them at once. The HTML
        // is stored when the pages answer, so it is polled. Two paragraphs holding just a line
        // break end up as an empty string.
        QTRY_COMPARE(settings.value("content_header").toString(), typed);
        QTRY_COMPARE(settings.value("content_footer").toString(), QString());
    }

    // A page that has not loaded yet gives no answer: the stored header and
    // footer stay as they were.
    void saveBeforeThePagesLoadedKeepsTheStoredHtml()
    {
        QSettings settings;
        settings.setValue("content_header", "<p>저장된 머리글</p>");
        settings.setValue("content_footer", "<p>저장된 꼬리글</p>");
        DefaultSetupView page;
        part<QPushButton>(page, "buttonContentDefaultSave")->click();
        // Leaves time for a late answer to overwrite the store; the pages may finish loading
        // meanwhile, and the values must still stand.
        QTest::qWait(1000);
        QCOMPARE(settings.value("content_header").toString(), QStringLiteral("<p>저장된 머리글</p>"));
        QCOMPARE(settings.value("content_footer").toString(), QStringLiteral("<p>저장된 꼬리글</p>"));
    }

    // Editors refilled before their pages had loaded get the stored HTML
    // once they have; a save then keeps it.
    void refillBeforeThePagesLoadedReachesThemLater()
    {
        QSettings settings;
        settings.setValue("content_header", "<p>일찍 채운 머리글</p>");
        settings.setValue("content_footer", "<p>일찍 채운 꼬리글</p>");
        DefaultSetupView page;
        page.setEditorRefillDelay(0);
        emit page.fireVisible();
        QTest::qWait(0);
        // Guards the premise of the test: if the page were attached already, the refill would not
        // have come early and the rest would prove nothing.
        QVERIFY(!page.headerObject()->isPageAttached());
        QVERIFY(waitForEditor(headerView(page)));
        QVERIFY(waitForEditor(footerView(page)));
        QTRY_COMPARE(editorHtml(headerView(page)), QStringLiteral("<p>일찍 채운 머리글</p>"));
        QTRY_COMPARE(editorHtml(footerView(page)), QStringLiteral("<p>일찍 채운 꼬리글</p>"));
        part<QPushButton>(page, "buttonContentDefaultSave")->click();
        // A fixed wait, because the store already holds the expected text. Polling would succeed
        // at once, before the save's answers could do any damage.
        QTest::qWait(500);
        QCOMPARE(settings.value("content_header").toString(), QStringLiteral("<p>일찍 채운 머리글</p>"));
        QCOMPARE(settings.value("content_footer").toString(), QStringLiteral("<p>일찍 채운 꼬리글</p>"));
    }

    // A save right after the editors were refilled stores what they were
    // refilled with: the page has the stored HTML before it is asked for it.
    void saveRightAfterTheRefillKeepsTheStoredHtml()
    {
        DefaultSetupView page;
        page.setEditorRefillDelay(0);
        QVERIFY(waitForEditor(headerView(page)));
        QVERIFY(waitForEditor(footerView(page)));
        QTest::qWait(200);
        QSettings settings;
        // Stored after the page was built, so the refill has to read the store when the page
        // becomes visible and not reuse what was there at construction.
        settings.setValue("content_header", "<p>저장된 머리글</p>");
        settings.setValue("content_footer", "<p>저장된 꼬리글</p>");
        emit page.fireVisible();
        QCoreApplication::processEvents(); // the refill timers
        // Deliberately no wait for the editors to show the HTML. The refill has just been sent,
        // and the save's question must reach the page after it; otherwise the empty content would
        // replace the stored text.
        part<QPushButton>(page, "buttonContentDefaultSave")->click();
        QTest::qWait(500);
        QCOMPARE(settings.value("content_header").toString(), QStringLiteral("<p>저장된 머리글</p>"));
        QCOMPARE(settings.value("content_footer").toString(), QStringLiteral("<p>저장된 꼬리글</p>"));
    }

    // The page's picture button opens the image dialog; its fragments go
    // into that editor joined with "<br>"; a closed dialog adds nothing.
    void picturesGoIntoTheEditorThatAskedForThem()
    {
        DefaultSetupView page;
        QVERIFY(waitForEditor(footerView(page)));
        QVERIFY(waitForEditor(headerView(page)));
        dialogsupport::DialogAnswerer answers;
        // Answers are used in the order they are given: the first dialog, opened from the footer,
        // gets two pictures, and the second, opened from the header, is rejected. A QVERIFY in the
        // lambda records a failure but returns from the lambda only.
        answers.answerWith([](QDialog *dialog) {
            auto *images = qobject_cast<ImageUploadDialog *>(dialog);
            QVERIFY(images);
            images->imageHtmlList = QStringList{QStringLiteral("<img src=\"a.jpg\">"), QStringLiteral("<img src=\"b.jpg\">")};
            images->accept();
        });
        answers.reject();
        // The click happens inside the web page, so the whole way from its button through the page
        // object to the dialog is exercised.
        runScript(footerView(page)->page(), "document.getElementById('photoButton').click();");
        QVERIFY(answers.waitForAnswered(1));
        QTRY_COMPARE(editorHtml(footerView(page)), QStringLiteral("<img src=\"a.jpg\"><br><img src=\"b.jpg\">"));
        runScript(headerView(page)->page(), "document.getElementById('photoButton').click();");
        // The count is cumulative, so 2 means that the header's dialog has been answered as well.
        QVERIFY(answers.waitForAnswered(2));
        // The header is empty already, so a wait is needed to give a wrongly inserted fragment
        // time to appear.
        QTest::qWait(200);
        QVERIFY(editorHtml(headerView(page)).isEmpty());
        QVERIFY(answers.errors().isEmpty());
    }

    // The stored header and a fragment from an image upload reach the
    // signed-in page cleaned: their formatting shows, their handlers do not
    // run.
    void storedHeaderAndPictureFragmentsRunNothing()
    {
        // The script makes itself visible: if it ran, the server would record a POST. It uses
        // single quotes so that it fits inside the double-quoted onerror attribute.
        const QString post = QStringLiteral(
            "fetch('/www/SellerUpload/upload_action',{method:'POST',credentials:'include',body:'title=x'})");
        QSettings().setValue("content_header", QStringLiteral("<p><u>머리글</u></p><img src=h onerror=\"%1\">").arg(post));
        DefaultSetupView page;
        QVERIFY(waitForEditor(headerView(page)));
        QVERIFY(waitForEditor(footerView(page)));
        // Cleared after both pages have loaded, so the list checked at the end covers just the
        // refill, the picture and what they cause.
        server.clearRequests();
        emit page.fireVisible();
        // The underline survives and the onerror attribute is gone; src=h comes back quoted
        // because the page writes its HTML out again. The refill delay is left at its default
        // here, hence the longer timeout.
        QTRY_COMPARE_WITH_TIMEOUT(editorHtml(headerView(page)), QStringLiteral("<p><u>머리글</u></p><img src=\"h\">"), 5000);

        dialogsupport::DialogAnswerer answers;
        answers.answerWith([post](QDialog *dialog) {
            auto *images = qobject_cast<ImageUploadDialog *>(dialog);
            QVERIFY(images);
            images->imageHtmlList = QStringList{QStringLiteral("<img src=\"f.jpg\" onerror=\"%1\">").arg(post)};
            images->accept();
        });
        runScript(footerView(page)->page(), "document.getElementById('photoButton').click();");
        QVERIFY(answers.waitForAnswered(1));
        QTRY_COMPARE(editorHtml(footerView(page)), QStringLiteral("<img src=\"f.jpg\">"));
        // Both pictures must really have been requested. Without that their load could not have
        // failed, no error handler would have had a reason to run, and the absence of a POST would
        // say nothing.
        QTRY_VERIFY(!server.requestsTo("/html/contents/h").isEmpty() && !server.requestsTo("/html/contents/f.jpg").isEmpty());
        // A handler's request would come after the picture's own, so it gets half a second to
        // arrive before the list is checked.
        QTest::qWait(500);
        for (const fakehttp::Request &request : server.requests())
            QVERIFY2(request.method == "GET", (request.method + ' ' + request.target).constData());
    }
};

EDITOR_TEST_MAIN(DefaultSetupViewTest)

#include "tst_defaultsetupview.moc"
