/*
 * Runs a page change as one group of four parallel animations, a slide and a fade for both pages.
 * slideInNext and slideInPrev go through slideInIdx, which settles wrapping, to slideInWgt, which
 * starts the group; animationDoneSlot then makes the new page current. In between, active is true
 * and now, next and restingPosition describe the running change.
 */
#include "SlidingStackedWidget.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

SlidingStackedWidget::SlidingStackedWidget(QWidget *parent) : QStackedWidget(parent) {}

void SlidingStackedWidget::setSpeed(int value) { speed = value; }
void SlidingStackedWidget::setAnimation(QEasingCurve::Type value) { animationType = value; }
void SlidingStackedWidget::setVerticalMode(bool value) { vertical = value; }
void SlidingStackedWidget::setWrap(bool value) { wrap = value; }

// True means the request was passed on, not that a change began: slideInWgt still drops it while
// another runs.
bool SlidingStackedWidget::slideInNext()
{
    const int current = currentIndex();
    if (!wrap && current >= count() - 1)
        return false;
    slideInIdx(current + 1, Automatic);
    return true;
}

bool SlidingStackedWidget::slideInPrev()
{
    const int current = currentIndex();
    if (!wrap && current <= 0)
        return false;
    slideInIdx(current - 1, Automatic);
    return true;
}

void SlidingStackedWidget::slideInIdx(int idx, t_direction direction)
{
    if (count() == 0)
        return;
    // With 3 pages, index 3 becomes 0 and still moves forwards, although 0 is below the current
    // index. Index -1 becomes (-1 + 3) % 3 = 2; the count is added because % keeps the minus sign
    // in C++.
    if (idx > count() - 1) {
        direction = vertical ? TopToBottom : RightToLeft;
        idx = idx % count();
    } else if (idx < 0) {
        direction = vertical ? BottomToTop : LeftToRight;
        idx = ((idx % count()) + count()) % count();
    }
    slideInWgt(widget(idx), direction);
}

void SlidingStackedWidget::slideInWgt(QWidget *incoming, t_direction direction)
{
    if (active)
        return;
    const int target = indexOf(incoming);
    if (target < 0)
        return; // not one of our pages
    active = true;

    const int current = currentIndex();
    if (current == target) {
        active = false;
        return;
    }
    QWidget *outgoing = widget(current);

    const int w = frameRect().width();
    const int h = frameRect().height();
    incoming->setGeometry(0, 0, w, h);

    if (direction == Automatic) {
        if (current < target)
            direction = vertical ? TopToBottom : RightToLeft;
        else
            direction = vertical ? BottomToTop : LeftToRight;
    }

    // The way both pages travel. With w = 400, RightToLeft gives -400: the incoming page goes from
    // x 400 to 0 while an outgoing page at 0 goes to -400.
    QPoint offset;
    switch (direction) {
    case BottomToTop: offset = QPoint(0, -h); break;
    case TopToBottom: offset = QPoint(0, h); break;
    case RightToLeft: offset = QPoint(-w, 0); break;
    case LeftToRight:
    default: offset = QPoint(w, 0); break;
    }

    const QPoint nextPos = incoming->pos();
    const QPoint nowPos = outgoing->pos();
    restingPosition = nowPos;

    incoming->move(nextPos - offset);
    incoming->show();
    incoming->raise();

    auto *outgoingSlide = new QPropertyAnimation(outgoing, "pos");
    outgoingSlide->setDuration(speed);
    outgoingSlide->setEasingCurve(animationType);
    outgoingSlide->setStartValue(nowPos);
    outgoingSlide->setEndValue(nowPos + offset);

    auto *incomingSlide = new QPropertyAnimation(incoming, "pos");
    incomingSlide->setDuration(speed);
    incomingSlide->setEasingCurve(animationType);
    incomingSlide->setStartValue(nextPos - offset);
    incomingSlide->setEndValue(nextPos);

    // The page owns its effect. The fade lasts half the slide, 150 of 300 ms by default, and its
    // end deletes the effect, after which the page is drawn directly again.
    auto *outgoingEffect = new QGraphicsOpacityEffect(outgoing);
    outgoing->setGraphicsEffect(outgoingEffect);
    auto *outgoingFade = new QPropertyAnimation(outgoingEffect, "opacity");
    outgoingFade->setDuration(speed / 2);
    outgoingFade->setStartValue(1.0);
    outgoingFade->setEndValue(0.0);
    connect(outgoingFade, &QPropertyAnimation::finished, outgoingEffect, &QObject::deleteLater);

    auto *incomingEffect = new QGraphicsOpacityEffect(incoming);
    incomingEffect->setOpacity(0);
    incoming->setGraphicsEffect(incomingEffect);
    auto *incomingFade = new QPropertyAnimation(incomingEffect, "opacity");
    incomingFade->setDuration(speed / 2);
    incomingFade->setStartValue(0.0);
    incomingFade->setEndValue(1.0);
    connect(incomingFade, &QPropertyAnimation::finished, incomingEffect, &QObject::deleteLater);

    // The group owns the four animations and deletes itself when it stops.
    auto *group = new QParallelAnimationGroup;
    group->addAnimation(outgoingSlide);
    group->addAnimation(incomingSlide);
    group->addAnimation(outgoingFade);
    group->addAnimation(incomingFade);
    connect(group, &QParallelAnimationGroup::finished, this, &SlidingStackedWidget::animationDoneSlot);
    // animationDoneSlot reads both, so they are set before the start.
    now = current;
    next = target;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SlidingStackedWidget::animationDoneSlot()
{
    setCurrentIndex(next);
    // The slide left the old page outside the frame; it is hidden first and then put back where it
    // was, ready for its next turn.
    widget(now)->hide();
    widget(now)->move(restingPosition);
    // Cleared before the signal, so a receiver can start the next change at once.
    active = false;
    emit animationFinished();
}
