// The alert dialog, showAlert, the dialog answering helper and the
// frameless-window layer the dialog registers with.
#include "CustomAlertDialog.h"
#include "DialogAnswerer.h"
#include "FifoTrap.h"
#include "FramelessWindows.h"
#include "SharedUtilities.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

using dialogsupport::DialogAnswerer;

namespace {

// Renders the widget into an image through grab(), so the tests read what the paint code draws and
// not what the screen shows. x and y count image pixels; they equal widget coordinates when the
// device pixel ratio is 1.
QColor pixelAt(QWidget &widget, int x, int y)
{
    return widget.grab().toImage().pixelColor(x, y);
}

// A white window that paints the shared frameless border.
class BorderedWidget : public QWidget {
public:
    // Read again at each paint, so a change shows in the next grab().
    QColor color = Qt::black;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The temporary painter ends with this statement, so none is active on the widget when the
        // border function runs; Qt allows one painter per device at a time. The fill comes first
        // because it would cover the border.
        QPainter(this).fillRect(rect(), Qt::white);
        paintVisibleFrameBorder(this, color);
    }
};

} // namespace

// A modal dialog blocks the call that opens it. The tests that run one therefore queue the answer
// with DialogAnswerer first, then call showAlert or exec, and look at what the helper recorded
// after the call has returned. The frameless-window tests need no answer: they show a window
// without blocking and compare its margins, its pixels or the hit-test result.
class AlertDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. Border thickness, Windows 11 flag and
    // accent colour are process-wide: registersOnceWithTheFramelessManager sets a thickness of 3,
    // and later tests count on 1 again.
    void cleanup() { Utilities::resetAnswers(); }

    void showAlertShowsOneButtonAndReturns()
    {
        DialogAnswerer answerer;
        QStringList visibleButtons;
        // Runs while showAlert is still blocked, so capturing locals by reference is fine. The
        // buttons are collected before the click, because the click closes the dialog and its
        // buttons stop being visible.
        answerer.answerWith([&visibleButtons](QDialog *dialog) {
            for (auto *button : dialog->findChildren<QPushButton *>())
                if (button->isVisible())
                    visibleButtons << button->text();
            dialog->findChild<QPushButton *>("positiveButton")->click();
        });
        showAlert("등록할 컨텐츠를 선택해 주세요.");
        QCOMPARE(answerer.messages(), QStringList{"등록할 컨텐츠를 선택해 주세요."});
        QCOMPARE(answerer.dialogClasses(), QStringList{"CustomAlertDialog"});
        QCOMPARE(visibleButtons, QStringList{"확인"});
        QVERIFY(answerer.errors().isEmpty());
    }

    // A site's message that looks like HTML is shown as it stands: its
    // "picture" (a FIFO that would block, /dev/zero that would fill memory)
    // is never loaded, and the alert opens at once.
    void messageThatLooksLikeHtmlIsShownAsText()
    {
        testfixtures::FifoTrap trap;
        QVERIFY(trap.isValid());
        // The third message has tags and an entity but no picture: rendered, it would read "굵게 &
        // x", and the label must show the markup characters instead.
        const QStringList messages = {trap.richTextName(QStringLiteral(" 로그인 실패")),
                                      QStringLiteral("<img src=/dev/zero>"),
                                      QStringLiteral("<b>굵게</b> &amp; <i>x</i>")};
        for (const QString &message : messages) {
            // A new helper per message, so messages() holds exactly the one alert of this round.
            DialogAnswerer answerer;
            int shownWidth = 0;
            int textWidth = 0;
            answerer.answerWith([&](QDialog *dialog) {
                auto *label = dialog->findChild<QLabel *>("alertLabel");
                shownWidth = label->sizeHint().width();
                // The width the raw string needs in the label's font. Rendered markup drops its
                // tags and comes out narrower, so a size hint of at least this width tells that
                // the literal text is shown.
                textWidth = label->fontMetrics().horizontalAdvance(message);
                dialog->accept();
            });
            QElapsedTimer clock;
            clock.start();
            showAlert(message);
            QVERIFY2(clock.elapsed() < 5000, qPrintable(message));
            QCOMPARE(answerer.messages(), QStringList{message});
            QVERIFY2(shownWidth >= textWidth, qPrintable(message)); // the text itself, not a rendering
        }
        QVERIFY(!trap.sprung());
    }

    void hiddenButtonCannotBePressed()
    {
        DialogAnswerer answerer;
        // showAlert shows the positive button alone, so a press of the reject role finds nothing
        // to click. The helper has to note one error and still close the dialog; otherwise
        // showAlert would never return.
        answerer.pressRole(QDialogButtonBox::RejectRole);
        showAlert("x"); // returns because the helper rejects what it cannot answer
        QCOMPARE(answerer.errors().size(), 1);
    }

    // The answer column has three reserved words, "role:accept", "role:reject" and "close". Other
    // values go to pressButton as an object name or a button text.
    void execResult_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("positive by name") << "positiveButton" << int(QDialog::Accepted);
        QTest::newRow("negative by text") << "취소" << int(QDialog::Rejected);
        QTest::newRow("renamed positive") << "종료" << int(QDialog::Accepted);
        QTest::newRow("accept role") << "role:accept" << int(QDialog::Accepted);
        QTest::newRow("reject role") << "role:reject" << int(QDialog::Rejected);
        QTest::newRow("window closed") << "close" << int(QDialog::Rejected);
    }
    void execResult()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        CustomAlertDialog dialog(nullptr);
        dialog.setMessage("프로그램을 종료하시겠습니까?");
        // Has to precede exec: the "renamed positive" row looks the button up by this new text.
        dialog.setPositiveText("종료");
        DialogAnswerer answerer;
        if (answer == "role:accept")
            answerer.pressRole(QDialogButtonBox::AcceptRole);
        else if (answer == "role:reject")
            answerer.pressRole(QDialogButtonBox::RejectRole);
        else if (answer == "close")
            answerer.answerWith([](QDialog *d) { d->close(); });
        else
            answerer.pressButton(answer);
        QCOMPARE(dialog.exec(), result);
        QCOMPARE(answerer.messages(), QStringList{"프로그램을 종료하시겠습니까?"});
        QVERIFY(answerer.errors().isEmpty());
    }

    // QDialog by itself rejects on Escape and clicks its default button on Return. Both keys go to
    // the focused widget and then to the dialog itself, since either may be the one that handles
    // them.
    void escapeAndReturnLeaveItOpen()
    {
        CustomAlertDialog dialog(nullptr);
        DialogAnswerer answerer;
        bool stayedOpen = false;
        answerer.answerWith([&stayedOpen](QDialog *d) {
            QWidget *target = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(target, Qt::Key_Escape);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(d, Qt::Key_Escape);
            QTest::keyClick(d, Qt::Key_Return);
            // Read before the click that ends the dialog. The result alone would not tell: a
            // dialog closed by Escape also returns Rejected.
            stayedOpen = d->isVisible();
            d->findChild<QPushButton *>("negativeButton")->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(stayedOpen);
    }

    void initialMessageWhenNoneIsSet()
    {
        CustomAlertDialog dialog(nullptr);
        // The message and the size are read from a dialog that was never shown, so both must be in
        // place after construction.
        QCOMPARE(DialogAnswerer::messageOf(&dialog), QString("ID와 비밀번호를 다시 확인해 주세요."));
        QCOMPARE(dialog.size(), QSize(474, 229));
    }

    void registersOnceWithTheFramelessManager()
    {
        Utilities::setVisibleFrameBorderThickness(3);
        CustomAlertDialog dialog(nullptr);
        // A QWidget normally gets its window handle when it is first shown; here the handle has to
        // exist right after construction.
        QVERIFY(dialog.windowHandle());
        dialog.show();
        QVERIFY(FramelessWindowsManager::isWindowRegistered(dialog.windowHandle()));
        QVERIFY(dialog.windowHandle()->flags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.contentsMargins(), QMargins(3, 3, 3, 3));
        // Hiding and showing again must neither register the window a second time nor lose the
        // frameless flag.
        dialog.hide();
        dialog.show();
        QCOMPARE(FramelessWindowsManager::addWindowCallCount(dialog.windowHandle()), 1);
        QVERIFY(dialog.windowHandle()->flags() & Qt::FramelessWindowHint);
    }

    void marginsAndBorderFollowTheWindowState()
    {
        CustomAlertDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.contentsMargins(), QMargins(1, 1, 1, 1));
        // The border lies in the one-pixel margin; white content is inside it.
        dialog.setStyleSheet("#frameAlert, #leftBar { background: #FFFFFF; border: none; }");
        // x = 0 at half height lies in the left margin. Black and dark grey are both accepted,
        // because the platform may or may not have made the window active.
        const QColor normalBorder = pixelAt(dialog, 0, dialog.height() / 2);
        QVERIFY2(normalBorder == QColor(Qt::black) || normalBorder == QColor(Qt::darkGray),
                 qPrintable(normalBorder.name()));

        // Maximised, the margin shrinks to 0 and no border is painted, so the same pixel now
        // belongs to the white content.
        dialog.setWindowState(Qt::WindowMaximized);
        QCOMPARE(dialog.contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(pixelAt(dialog, 0, dialog.height() / 2), QColor(Qt::white));

        dialog.setWindowState(Qt::WindowNoState);
        QCOMPARE(dialog.contentsMargins(), QMargins(1, 1, 1, 1));
        // The margin stays at 1, but the border is no longer painted in it. pixelAt renders
        // afresh, so no update() is needed after the switch.
        Utilities::setWin11OrGreater(true);
        QVERIFY(pixelAt(dialog, 0, dialog.height() / 2) != normalBorder);
    }

    void activeBorderTakesTheAccentColour()
    {
        CustomAlertDialog dialog(nullptr);
        dialog.setStyleSheet("#frameAlert, #leftBar { background: #FFFFFF; border: none; }");
        dialog.show();
        dialog.activateWindow();
        // The accent colour is checked on an active window; where the platform cannot activate
        // one, the test is skipped and not failed.
        if (!QTest::qWaitForWindowActive(&dialog))
            QSKIP("the platform does not activate windows");
        QCOMPARE(pixelAt(dialog, 0, dialog.height() / 2), QColor(Qt::black));
        Utilities::setColorizationArea(Utilities::TitleBar_WindowBorder);
        Utilities::setColorizationColor(QColor(0x12, 0x34, 0x56));
        QCOMPARE(pixelAt(dialog, 0, dialog.height() / 2), QColor(0x12, 0x34, 0x56));
    }

    // The border that the main window and the alert dialog share: on all four
    // edges in the given colour, the inside untouched; none when maximised or
    // on Windows 11.
    void sharedBorderOnFourEdges()
    {
        const int thickness = 1; // the layer's thickness here
        Utilities::setVisibleFrameBorderThickness(thickness);
        BorderedWidget widget;
        widget.color = QColor(0x12, 0x34, 0x56);
        widget.resize(120, 80);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QImage image = widget.grab().toImage();
        const int w = image.width(), h = image.height();
        // For a 120 x 80 image these are (0,40), (60,0), (119,40) and (60,79): the middle of each
        // edge, with w - 1 and h - 1 as the last column and row.
        for (const QPoint edge : {QPoint(0, h / 2), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1)})
            QCOMPARE(image.pixelColor(edge), widget.color);
        QCOMPARE(image.pixelColor(thickness + 2, thickness + 2), QColor(Qt::white));

        widget.setWindowState(Qt::WindowMaximized);
        QCOMPARE(widget.grab().toImage().pixelColor(0, widget.height() / 2), QColor(Qt::white));
        // Back to normal before the Windows 11 switch; a window still maximised would have no
        // border anyway and the last check would show nothing.
        widget.setWindowState(Qt::WindowNoState);
        Utilities::setWin11OrGreater(true);
        QCOMPARE(widget.grab().toImage().pixelColor(0, widget.height() / 2), QColor(Qt::white));
    }

    void answererHandlesMessageBoxesAndMissingDialogs()
    {
        DialogAnswerer answerer(300);
        answerer.pressRole(QDialogButtonBox::YesRole);
        const auto pressed = QMessageBox::question(nullptr, "t", "계속할까요?");
        QCOMPARE(pressed, QMessageBox::Yes);
        QCOMPARE(answerer.messages(), QStringList{"계속할까요?"});

        answerer.accept(); // no dialog comes
        // The queued answer has to expire by itself. QTRY_COMPARE keeps the event loop running
        // meanwhile, and the expiry must leave exactly one error.
        QTRY_COMPARE(answerer.pendingCount(), 0);
        QCOMPARE(answerer.errors().size(), 1);
    }

    void answererCanLeaveAnOuterDialogAlone()
    {
        QDialog outer;
        DialogAnswerer answerer;
        // The outer dialog opens first and would otherwise be a candidate for the queued answer;
        // the class name holds it back for the alert.
        answerer.setTargetClass("CustomAlertDialog");
        answerer.pressRole(QDialogButtonBox::AcceptRole);
        // Fires inside the event loop of outer.exec(), so the alert opens on top of a running
        // dialog. outer.accept() runs after showAlert has returned, and that gives the Accepted
        // result below.
        QTimer::singleShot(50, &outer, [&outer] {
            showAlert("inner");
            outer.accept();
        });
        QCOMPARE(outer.exec(), int(QDialog::Accepted));
        QCOMPARE(answerer.messages(), QStringList{"inner"});
    }

    // Positions refer to the 400 x 300 window of hitTest, whose button covers x 355 to 399 and y 0
    // to 29. (200,1) lies in both the title and the top edge, and the edge wins. (399,299) is the
    // last pixel, where two edges meet. Edges are 0 unless the result is Resize.
    void hitTest_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("edges");
        using H = FramelessWindowsManager::HitResult;
        QTest::newRow("title area") << QPoint(200, 15) << int(H::Caption) << 0;
        QTest::newRow("client area") << QPoint(200, 150) << int(H::Client) << 0;
        QTest::newRow("hit-test-visible button") << QPoint(365, 15) << int(H::Client) << 0;
        QTest::newRow("left edge") << QPoint(2, 150) << int(H::Resize) << int(Qt::LeftEdge);
        QTest::newRow("top edge over title") << QPoint(200, 1) << int(H::Resize) << int(Qt::TopEdge);
        QTest::newRow("bottom-right corner") << QPoint(399, 299) << int(H::Resize)
                                             << int(Qt::RightEdge | Qt::BottomEdge);
    }
    void hitTest()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, result);
        QFETCH(int, edges);
        QWidget window;
        window.resize(400, 300);
        auto *close = new QPushButton(&window);
        close->setGeometry(355, 0, 45, 30);
        window.createWinId();
        window.show();
        // windowHandle() is null until the native window exists, so it is fetched after
        // createWinId() and show().
        QWindow *handle = window.windowHandle();
        FramelessWindowsManager::addWindow(handle);
        // Lets the button take the mouse: (365,15) is at title height and would count as Caption
        // like (200,15).
        FramelessWindowsManager::setHitTestVisible(handle, close, true);
        const auto hit = FramelessWindowsManager::hitTest(handle, pos);
        QCOMPARE(int(hit.result), result);
        QCOMPARE(int(hit.edges), edges);
    }

    void maximizedOrFixedWindowsDoNotResize()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        FramelessWindowsManager::addWindow(window.windowHandle());
        window.setWindowState(Qt::WindowMaximized);
        // The state of the native window may follow the widget's with a delay, hence the wait
        // before the hit test.
        QTRY_VERIFY(window.windowHandle()->windowStates() & Qt::WindowMaximized);
        // x = 1 is within the left resize edge of a normal window. Maximised, that edge is gone
        // and the point falls to the title.
        QCOMPARE(FramelessWindowsManager::hitTest(window.windowHandle(), QPoint(1, 15)).result,
                 FramelessWindowsManager::HitResult::Caption);

        QWidget fixed;
        // Equal minimum and maximum sizes leave nothing to resize, so a point at the left edge
        // below the title is plain client area.
        fixed.setFixedSize(300, 200);
        fixed.show();
        FramelessWindowsManager::addWindow(fixed.windowHandle());
        QCOMPARE(FramelessWindowsManager::hitTest(fixed.windowHandle(), QPoint(1, 100)).result,
                 FramelessWindowsManager::HitResult::Client);
    }
};

// Creates a QApplication, which the widgets here need.
QTEST_MAIN(AlertDialogTest)
#include "tst_alertdialog.moc"
