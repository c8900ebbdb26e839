#pragma once
// A stacked widget that changes pages with an animation: the shown page
// slides out and fades out while the new page slides in and fades in.
// A request made while a change runs is dropped, not queued.

#include <QEasingCurve>
#include <QPoint>
#include <QStackedWidget>

class SlidingStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    enum t_direction { LeftToRight = 0, RightToLeft = 1, TopToBottom = 2, BottomToTop = 3, Automatic = 4 };
    Q_ENUM(t_direction)

    explicit SlidingStackedWidget(QWidget *parent = nullptr);

    bool isAnimating() const { return active; }

signals:
    // A page change has ended and the new page is current.
    void animationFinished();

public slots:
    void setSpeed(int speed);
    void setAnimation(QEasingCurve::Type animationtype);
    void setVerticalMode(bool vertical = true);
    void setWrap(bool wrap);
    bool slideInNext();
    bool slideInPrev();
    void slideInIdx(int idx, SlidingStackedWidget::t_direction direction = Automatic);
    void slideInWgt(QWidget *widget, SlidingStackedWidget::t_direction direction = Automatic);

protected slots:
    void animationDoneSlot();

private:
    int speed = 300;
    QEasingCurve::Type animationType = QEasingCurve::OutQuart;
    bool vertical = false;
    bool wrap = false;
    bool active = false;
    int now = 0;
    int next = 0;
    QPoint restingPosition;
};
