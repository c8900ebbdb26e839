// The sliding page stack: resolved directions, dropped requests during a
// change, the state after a change and the wrap rules.

#include "SlidingStackedWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {
// Calls `moved` after every move of the watched widget.
class MoveWatcher : public QObject {
public:
    // Installs itself as an event filter on the watched widget, so it sees that widget's events
    // without a subclass. QObject drops the filter by itself when either of the two is destroyed.
    MoveWatcher(QWidget *watched, std::function<void()> moved) : moved(std::move(moved))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // QWidget has already taken its new position when the Move event arrives, so the callback
        // can read pos() directly.
        if (event->type() == QEvent::Move)
            moved();
        // Returning false passes the event on; true would swallow it, and the page would never
        // handle its own moves.
        return false;
    }

private:
    std::function<void()> moved;
};
} // namespace

// Each test builds its own Stack of two pages, asks for a slide and lets a QSignalSpy on
// animationFinished tell when the change is over. Qt Test calls a function ending in _data first
// and then runs the function of the same name once per row.
class TestSlidingStack : public QObject {
    Q_OBJECT
private slots:
    void directions_data();
    void directions();
    void requestDuringChangeIsDropped();
    void samePageDoesNothing();
    void stateAfterChange();
    void nextAndPrevWrap_data();
    void nextAndPrevWrap();

private:
    // The fixed size of 200 by 100 is what the expected start positions below are built from: 200
    // across for a horizontal slide, 100 up or down for a vertical one.
    struct Stack {
        SlidingStackedWidget widget;
        QLabel *pages[2];
        explicit Stack(bool vertical)
        {
            widget.setVerticalMode(vertical);
            widget.setSpeed(60);
            // The loop variable is a reference to the pointer, so the assignment fills the pages
            // array itself. addWidget() makes the stack the parent of the label and thereby its
            // owner.
            for (QLabel *&page : pages) {
                page = new QLabel(QStringLiteral("page"));
                widget.addWidget(page);
            }
            widget.resize(200, 100);
            widget.show();
            // Waits until the window is really on screen, because the tests check isVisible() and
            // positions that depend on the final size.
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
        }
    };
};

void TestSlidingStack::directions_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("target");
    // The page starts one full width or height outside the visible area. With the automatic
    // choice, forward on a vertical stack comes in from above, at y = -100, and back from below,
    // at y = 100.
    QTest::addColumn<QPoint>("incomingStart"); // where the new page enters from
    using S = SlidingStackedWidget;
    // forward and back with the automatic choice
    QTest::newRow("auto forward") << false << 0 << 1 << int(S::Automatic) << 1 << QPoint(200, 0);
    QTest::newRow("auto back") << false << 1 << 0 << int(S::Automatic) << 0 << QPoint(-200, 0);
    QTest::newRow("auto down") << true << 0 << 1 << int(S::Automatic) << 1 << QPoint(0, -100);
    QTest::newRow("auto up") << true << 1 << 0 << int(S::Automatic) << 0 << QPoint(0, 100);
    // an explicit direction is kept for an index in range
    QTest::newRow("given top to bottom") << false << 0 << 1 << int(S::TopToBottom) << 1 << QPoint(0, -100);
    // The explicit direction wins over the stack's mode: here a vertical stack slides sideways,
    // and in the row above a horizontal one slides down.
    QTest::newRow("given left to right") << true << 0 << 1 << int(S::LeftToRight) << 1 << QPoint(-200, 0);
    // out of range indexes wrap and force the direction
    QTest::newRow("past end") << false << 1 << 2 << int(S::LeftToRight) << 0 << QPoint(200, 0);
    // With two pages, -1 wraps to page 1 and 2 wraps to page 0. The direction passed in is
    // deliberately the opposite of the expected one: RightToLeft is given, yet the page enters
    // from x = -200, as for a step back.
    QTest::newRow("before start") << false << 0 << -1 << int(S::RightToLeft) << 1 << QPoint(-200, 0);
    QTest::newRow("past end vertical") << true << 1 << 2 << int(S::BottomToTop) << 0 << QPoint(0, -100);
    QTest::newRow("before start vertical") << true << 0 << -1 << int(S::TopToBottom) << 1 << QPoint(0, 100);
}

void TestSlidingStack::directions()
{
    QFETCH(bool, vertical);
    QFETCH(int, start);
    QFETCH(int, request);
    QFETCH(int, direction);
    QFETCH(int, target);
    QFETCH(QPoint, incomingStart);

    Stack stack(vertical);
    stack.widget.setSpeed(80);
    // Jumps to the start page without a slide, so the request under test is the first animated
    // change.
    stack.widget.setCurrentIndex(start);
    QSignalSpy finished(&stack.widget, &SlidingStackedWidget::animationFinished);
    // The outgoing page moves the same way as the incoming one: seen in its
    // moves while the change runs, however late the test looks.
    const QPoint travel = -incomingStart;
    QWidget *outgoing = stack.widget.widget(start);
    bool outgoingSeenMoving = false;
    // A positive dot product means that the outgoing page lies on the side it should leave by.
    // With travel (-200, 0), a position of (-50, 0) gives 10000, while the resting position gives
    // 0. Moves after the finished signal don't count. The lambda refers to locals declared before
    // the watcher, so they outlive it.
    MoveWatcher watcher(outgoing, [&] {
        if (finished.isEmpty() && QPoint::dotProduct(outgoing->pos(), travel) > 0)
            outgoingSeenMoving = true;
    });
    stack.widget.slideInIdx(request, SlidingStackedWidget::t_direction(direction));

    QWidget *incoming = stack.widget.widget(target);
    // No event loop has run since the request, so the page still stands where slideInIdx() put it.
    // A wait before this line would let the animation move it on.
    QCOMPARE(incoming->pos(), incomingStart);
    QVERIFY(incoming->isVisible());

    QVERIFY(finished.wait(2000));
    QVERIFY(outgoingSeenMoving);
    QCOMPARE(stack.widget.currentIndex(), target);
    QCOMPARE(incoming->pos(), QPoint(0, 0));
}

void TestSlidingStack::requestDuringChangeIsDropped()
{
    Stack stack(false);
    QSignalSpy finished(&stack.widget, &SlidingStackedWidget::animationFinished);
    stack.widget.slideInIdx(1);
    QVERIFY(stack.widget.isAnimating());
    QCOMPARE(stack.widget.currentIndex(), 0); // still the outgoing page
    // Both ways of asking, by index and by widget, name page 0, which is still the current index.
    // Neither may be queued or start a change back.
    stack.widget.slideInIdx(0);
    stack.widget.slideInWgt(stack.pages[0]);
    QVERIFY(finished.wait(2000));
    // Gives a wrongly queued second change time to finish and raise the count to 2.
    QTest::qWait(150);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(stack.widget.currentIndex(), 1);
}

void TestSlidingStack::samePageDoesNothing()
{
    Stack stack(false);
    QSignalSpy finished(&stack.widget, &SlidingStackedWidget::animationFinished);
    stack.widget.slideInIdx(0);
    QVERIFY(!stack.widget.isAnimating());
    QTest::qWait(150);
    QCOMPARE(finished.count(), 0);
    // the stack is not left marked busy: a real change still works
    stack.widget.slideInIdx(1);
    QVERIFY(finished.wait(2000));
}

void TestSlidingStack::stateAfterChange()
{
    Stack stack(true);
    // Starts at -1, which is no page index, so a handler that never ran can't pass for one that
    // saw page 0 or 1.
    int indexInHandler = -1;
    // Reads the index inside the handler: the new page has to be current by the time the signal is
    // sent, not some time later.
    connect(&stack.widget, &SlidingStackedWidget::animationFinished, this,
            [&] { indexInHandler = stack.widget.currentIndex(); });
    QSignalSpy finished(&stack.widget, &SlidingStackedWidget::animationFinished);
    stack.widget.slideInIdx(1, SlidingStackedWidget::TopToBottom);
    QVERIFY(stack.pages[1]->graphicsEffect());
    QVERIFY(finished.wait(2000));
    QCOMPARE(indexInHandler, 1);
    // Polls, since the effects may go a moment after the signal. Both pages must lose theirs, as
    // one left behind would go on affecting how the page is painted.
    QTRY_VERIFY(!stack.pages[0]->graphicsEffect() && !stack.pages[1]->graphicsEffect());
    QVERIFY(stack.pages[0]->isHidden());
    // The outgoing page was moved out of view by the slide and has to be back at the origin for
    // its next showing.
    QCOMPARE(stack.pages[0]->pos(), QPoint(0, 0));
}

void TestSlidingStack::nextAndPrevWrap_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPoint>("incomingStart");
    QTest::newRow("next at end") << false << false << true << false << QPoint();
    QTest::newRow("next at end, wrap") << true << false << true << true << QPoint(200, 0);
    QTest::newRow("next at end, wrap, vertical") << true << true << true << true << QPoint(0, -100);
    // Starts on the last page, so the step back goes from 1 to 0 and needs no wrap. The wrapped
    // steps forward end on page 0 too; what tells them apart is the side that the page enters
    // from.
    QTest::newRow("prev at end") << false << false << false << true << QPoint(-200, 0);
}

void TestSlidingStack::nextAndPrevWrap()
{
    QFETCH(bool, wrap);
    QFETCH(bool, vertical);
    QFETCH(bool, forward);
    QFETCH(bool, accepted);
    QFETCH(QPoint, incomingStart);
    Stack stack(vertical);
    stack.widget.setWrap(wrap);
    stack.widget.setCurrentIndex(1);
    QSignalSpy finished(&stack.widget, &SlidingStackedWidget::animationFinished);
    const bool result = forward ? stack.widget.slideInNext() : stack.widget.slideInPrev();
    QCOMPARE(result, accepted);
    // The refused row ends here, and its empty incomingStart is never compared.
    if (!accepted) {
        QVERIFY(!stack.widget.isAnimating());
        return;
    }
    QCOMPARE(stack.pages[0]->pos(), incomingStart);
    QVERIFY(finished.wait(2000));
    QCOMPARE(stack.widget.currentIndex(), 0);
}

QTEST_MAIN(TestSlidingStack)
#include "tst_slidingstack.moc"
