// The registration run with an injected site control and a short interval:
// one item per tick, refusals, local checks, the footer, the page's state,
// and the actions on checked rows.

#include "ContentDetailEditor.h"
#include "ContentTitleView.h"
#include "DialogAnswerer.h"
#include "EditorPageFixture.h"
#include "RecordingSiteControl.h"
#include "UploadView.h"
#include "UploadViewFixture.h"
#include "WebObject.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWebEngineView>
#include <QtTest>

using namespace uploadviewfixture;

namespace {
constexpr int Interval = 60;
const QString Body = QStringLiteral("<p>본문</p>");

// Titles of ten characters and more that pass the local checks.
QString title(int n)
{
    return QStringLiteral("컨텐츠 제목 번호 %1").arg(n);
}
} // namespace

class RegistrationRunTest : public QObject {
    Q_OBJECT
private:
    QSharedPointer<RecordingSiteControl> control;

    std::unique_ptr<UploadView> newView()
    {
        auto view = std::make_unique<UploadView>();
        view->setSiteControl(control);
        view->setRegisterInterval(Interval);
        return view;
    }
    // Presses the register button and waits for the run's end.
    static void runToEnd(UploadView &view, int timeoutMs = 10000)
    {
        button(view, "registerContentButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRegistering(), timeoutMs);
    }

private slots:
    void initTestCase() { QVERIFY(!standinOrigin().isEmpty()); }
    void init()
    {
        clearSettings();
        control = QSharedPointer<RecordingSiteControl>::create();
    }

    void emptyListSaysSo()
    {
        auto view = newView();
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        button(*view, "registerContentButton")->click();
        QCOMPARE(answerer.messages(), QStringList({"등록된 컨텐츠가 없습니다."}));
        QVERIFY(!view->isRegistering());
    }

    void noCheckedRowSendsNothingAndSaysNothing()
    {
        auto view = newView();
        addItem(*view, title(1));
        view->titleViewAt(0)->setChecked(false);
        dialogsupport::DialogAnswerer answerer(300);
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QVERIFY(control->registered.isEmpty());
        QVERIFY(view->isEnabled());
        QCOMPARE(answerer.answeredCount(), 0);
    }

    // The first checked item fails a local check: it is unchecked, nothing
    // is sent, nothing is shown and no run starts. The run's own checks
    // alone, so the item is closed in the editor first: open, the editor's
    // save would check it before the run and say why (the editor's tests).
    void localChecksOfTheFirstItem_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("passes");
        QTest::newRow("9 characters") << "123456789" << Body << false;
        QTest::newRow("10 characters") << "1234567890" << Body << true;
        QTest::newRow("9 after simplifying") << "  1234   5678  " << Body << false;
        QTest::newRow("35 Hangul syllables") << QString(35, QChar(0xD55C)) << Body << true;
        QTest::newRow("36 Hangul syllables") << QString(36, QChar(0xD55C)) << Body << false;
        QTest::newRow("70 Latin letters") << QString(70, 'a') << Body << true;
        QTest::newRow("71 Latin letters") << QString(71, 'a') << Body << false;
        QTest::newRow("blank body") << title(1) << " \n\t " << false;
        QTest::newRow("body that is only script") << title(1) << "<script>alert(1)</script>" << false;
        QTest::newRow("body that is only a picture") << title(1) << "<img src=\"http://a/b.png\">" << true;
        QTest::newRow("empty title") << "" << Body << false;
    }
    void localChecksOfTheFirstItem()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, passes);
        auto view = newView();
        addItem(*view, title, body);
        closeEditor(*view);
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->registered.size(), passes ? 1 : 0);
        QCOMPARE(view->contents()->rowCount(), passes ? 0 : 1);
        if (!passes) {
            QCOMPARE(checks(*view), QList<bool>({false}));
            QCOMPARE(answerer.answeredCount(), 0);
        } else {
            QVERIFY(answerer.waitForAnswered(1));
            QCOMPARE(answerer.messages(), QStringList({"컨텐츠 등록이 완료되었습니다."}));
        }
        QVERIFY(view->isEnabled());
    }

    // Three checked rows, the site refuses the first: in the same step the
    // second is registered; the third follows one tick later.
    void refusedItemIsUncheckedAndTheNextGoesAtOnce()
    {
        auto view = newView();
        for (int n = 1; n <= 3; ++n)
            addItem(*view, title(n));
        control->refusedTitles << title(1);
        control->clock.start();
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->registered, QStringList({title(1), title(2), title(3)}));
        QVERIFY(control->registerTimes.at(1) - control->registerTimes.at(0) < Interval / 2);
        QVERIFY(control->registerTimes.at(2) - control->registerTimes.at(1) >= Interval - 5);
        QCOMPARE(titles(*view), QStringList({title(1)}));
        QCOMPARE(checks(*view), QList<bool>({false}));
        QCOMPARE(answerer.messages(), QStringList({"컨텐츠 등록이 완료되었습니다."}));
    }

    // One item per tick, in list order, about one interval apart.
    void oneItemPerTick()
    {
        auto view = newView();
        for (int n = 1; n <= 4; ++n)
            addItem(*view, title(n));
        control->clock.start();
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->registered, QStringList({title(1), title(2), title(3), title(4)}));
        // The timer keeps its schedule: a late tick makes the next gap shorter,
        // but no item goes before its own tick.
        for (int i = 1; i < 4; ++i) {
            const qint64 sinceFirst = control->registerTimes.at(i) - control->registerTimes.at(0);
            const qint64 gap = control->registerTimes.at(i) - control->registerTimes.at(i - 1);
            QVERIFY2(sinceFirst >= i * Interval - 5 && gap < 3 * Interval,
                     qPrintable(QStringLiteral("%1 %2").arg(sinceFirst).arg(gap)));
        }
        QCOMPARE(view->contents()->rowCount(), 0);
    }

    // A request that waits longer than several ticks: the ticks meanwhile do
    // nothing, no item is sent twice and no two requests overlap.
    void ticksDuringARequestDoNothing()
    {
        auto view = newView();
        for (int n = 1; n <= 3; ++n)
            addItem(*view, title(n));
        control->duringRequest = [](QSharedPointer<CONTENT_DATA>) {
            QEventLoop loop;
            QTimer::singleShot(Interval * 5 / 2, &loop, &QEventLoop::quit);
            loop.exec();
        };
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->registered, QStringList({title(1), title(2), title(3)}));
        QCOMPARE(control->maxActiveRequests, 1);
    }

    // A check failure at the third of five checked rows during the ticks.
    void checkFailureDuringTheTicksEndsTheRun()
    {
        auto view = newView();
        addItem(*view, title(1));
        addItem(*view, title(2));
        addItem(*view, QStringLiteral("짧은 제목"));
        addItem(*view, title(4));
        addItem(*view, title(5));
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->registered, QStringList({title(1), title(2)}));
        QCOMPARE(titles(*view), QStringList({"짧은 제목", title(4), title(5)}));
        QCOMPARE(checks(*view), QList<bool>({false, true, true}));
        QCOMPARE(answerer.messages(), QStringList({"컨텐츠 등록이 완료되었습니다."}));
    }

    // The page is disabled for the whole run, and the busy window shows next
    // to the register button.
    void pageIsBusyWhileTheRunGoes()
    {
        auto view = newView();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        addItem(*view, title(1));
        addItem(*view, title(2));
        bool disabledDuringRequest = false;
        bool busyShown = false;
        QPoint busyAt;
        control->duringRequest = [&](QSharedPointer<CONTENT_DATA>) {
            disabledDuringRequest = !view->isEnabled();
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("registerBusyLabel") && w->isVisible()) {
                    busyShown = true;
                    busyAt = w->geometry().center();
                }
            }
        };
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QVERIFY(disabledDuringRequest);
        QVERIFY(busyShown);
        QPushButton *reg = button(*view, "registerContentButton");
        const QRect buttonRect(reg->mapToGlobal(QPoint(0, 0)), reg->size());
        QVERIFY2(qAbs(busyAt.y() - buttonRect.center().y()) <= 2 && busyAt.x() < buttonRect.left()
                     && busyAt.x() > buttonRect.left() - 40,
                 qPrintable(QStringLiteral("%1,%2").arg(busyAt.x()).arg(busyAt.y())));
        QVERIFY(view->isEnabled());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("registerBusyLabel"))
                QVERIFY(w->isHidden());
    }

    // With the footer on, a refused item keeps its body without the footer,
    // so registering it again sends the footer once.
    void refusedItemGetsTheFooterOnce()
    {
        QSettings settings;
        settings.setValue("content_footer_check", true);
        settings.setValue("content_footer", "<p>꼬리말</p>");
        auto view = newView();
        addItem(*view, title(1));
        control->refusedTitles << title(1);
        dialogsupport::DialogAnswerer answerer(500);
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(view->contentAt(0)->body, Body);

        control->refusedTitles.clear();
        view->titleViewAt(0)->setChecked(true);
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->bodies, QStringList({Body + "<p>꼬리말</p>", Body + "<p>꼬리말</p>"}));
    }

    // The body is cleaned as a whole before it goes: a description that
    // ends inside a tag takes the footer's "<p" as an attribute, as the site
    // would read it, and its handler is gone. The body as the item holds it,
    // as for any row not open in the editor: the item is closed there first,
    // since the editor's save would store the page's own HTML instead.
    void bodySentToTheSiteIsCleaned()
    {
        QSettings settings;
        settings.setValue("content_footer_check", true);
        settings.setValue("content_footer", "<p>꼬리말</p>");
        auto view = newView();
        addItem(*view, title(1), "<p><b>본문</b><script>alert(1)</script></p><img src=x onerror=alert(1) ");
        closeEditor(*view);
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        runToEnd(*view);
        QCOMPARE(control->bodies, QStringList({"<p><b>본문</b></p><img src=\"x\">꼬리말<p></p>"}));
    }

    void registeringTheCurrentRowEmptiesFilesAndEditor()
    {
        auto view = newView();
        auto content = QSharedPointer<CONTENT_DATA>::create();
        content->title = title(1);
        content->body = Body;
        auto file = QSharedPointer<FILE_DATA>::create();
        file->path = "/v/a.mp4";
        file->name = "a.mp4";
        content->files << file;
        view->appendContent(content);
        auto *files = view->findChild<QTreeView *>("fileListView");
        QTRY_COMPARE(files->model()->rowCount(), 1);
        QTRY_VERIFY(editor(*view)->currentItem());
        // The editor's save before the run asks the page; answer any alert.
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("positiveButton");
        answerer.pressButton("positiveButton");
        runToEnd(*view, 20000);
        QCOMPARE(control->registered, QStringList({title(1)}));
        QCOMPARE(files->model()->rowCount(), 0);
        QVERIFY(!editor(*view)->currentItem());
    }

    // The register button cannot start a second run while the first run's
    // save still waits for the editor page.
    void noSecondRunWhileTheSaveWaits()
    {
        auto view = newView();
        addItem(*view, title(1));
        addItem(*view, title(2));
        // Show the first item so that the save asks the editor page.
        editor(*view)->setItem(view->contents()->item(0));
        editor(*view)->setSaveAnswerTimeout(3000);
        int pressesDuringSave = 0;
        QTimer presser;
        connect(&presser, &QTimer::timeout, [&] {
            if (editor(*view)->isSaving()) {
                ++pressesDuringSave;
                QMetaObject::invokeMethod(view.get(), "onRegisterContent");
            }
        });
        presser.start(0);
        control->clock.start();
        dialogsupport::DialogAnswerer answerer(15000);
        answerer.pressButton("positiveButton");
        answerer.pressButton("positiveButton");
        runToEnd(*view, 20000);
        presser.stop();
        QVERIFY(pressesDuringSave > 0);
        // One run: the second item a tick after the first, not sent at once
        // by a second run's first step.
        QCOMPARE(control->registered, QStringList({title(1), title(2)}));
        QVERIFY(control->registerTimes.at(1) - control->registerTimes.at(0) >= Interval - 5);
    }

    // The register button pressed while the save button's save still waits
    // for a slow page: the run sends what that save read, not the old body.
    void registerPressedWhileTheSaveButtonWaitsSendsTheSavedBody()
    {
        auto view = newView();
        addItem(*view, title(1), QStringLiteral("<p>옛 설명</p>"));
        editor(*view)->setItem(view->contents()->item(0));
        QVERIFY(waitForEditorText(*view, QStringLiteral("옛 설명")));
        emit editor(*view)->editorObject()->editorDataChanged(QStringLiteral("<p>새 설명</p>"));
        QVERIFY(waitForEditorText(*view, QStringLiteral("새 설명")));
        editorpage::slowDownAnswers(view->findChild<QWebEngineView *>(QStringLiteral("contentEditor"))->page(), 600);
        bool pressedWhileSaving = false;
        QTimer::singleShot(150, view.get(), [&] {
            pressedWhileSaving = editor(*view)->isSaving();
            button(*view, "registerContentButton")->click();
        });
        dialogsupport::DialogAnswerer answerer(15000);
        answerer.pressButton("positiveButton");
        button(*view, "contentEditSaveButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isRegistering(), 20000);
        QVERIFY(pressedWhileSaving);
        QCOMPARE(control->registered, QStringList({title(1)}));
        QVERIFY2(control->bodies.at(0).contains(QStringLiteral("새 설명")), qPrintable(control->bodies.at(0)));
        QCOMPARE(answerer.messages(), QStringList({"컨텐츠 등록이 완료되었습니다."}));
    }

    void selectAllChecksThenUnchecks()
    {
        auto view = newView();
        for (int n = 1; n <= 3; ++n)
            addItem(*view, title(n));
        view->titleViewAt(1)->setChecked(false);
        button(*view, "contentListAllSelectButton")->click();
        QCOMPARE(checks(*view), QList<bool>({true, true, true}));
        button(*view, "contentListAllSelectButton")->click();
        QCOMPARE(checks(*view), QList<bool>({false, false, false}));
    }

    void deleteSelectedRemovesTheCheckedRows()
    {
        auto view = newView();
        for (int n = 1; n <= 5; ++n)
            addItem(*view, title(n));
        for (int row : {1, 3})
            view->titleViewAt(row)->setChecked(false);
        auto *list = view->findChild<QTreeView *>("contentListView");
        list->setCurrentIndex(view->contents()->index(2, 0));
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton("negativeButton");
        button(*view, "contentListSelectDeleteButton")->click();
        QCOMPARE(view->contents()->rowCount(), 5);
        QCOMPARE(answerer.messages(), QStringList({"선택된 목록을 삭제하시겠습니까?"}));

        answerer.pressButton("positiveButton");
        button(*view, "contentListSelectDeleteButton")->click();
        QCOMPARE(titles(*view), QStringList({title(2), title(4)}));
        QCOMPARE(list->currentIndex().row(), 0);
        QTRY_COMPARE(editor(*view)->currentItem(), view->contents()->item(0));
    }
};

UPLOADVIEW_TEST_MAIN(RegistrationRunTest)

#include "tst_registrationrun.moc"
