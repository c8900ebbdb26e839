/*
 * Gives a frameless window contents margins and a painted border that both derive from the native
 * window's border thickness. The window's change events go through followWindowStateMargins, which
 * drops or restores the margins, and its paint event hands a colour to paintVisibleFrameBorder.
 * Nothing is cached: the thickness is read again on each use.
 */
#include "VisibleFrameBorder.h"

#include "FramelessWindows.h"

#include <QColor>
#include <QEvent>
#include <QLineF>
#include <QPainter>
#include <QWidget>

double visibleFrameBorderThickness(const QWidget *widget)
{
    if (!widget)
        return 0.0;
    // effectiveWinId: the native window the widget lives in, without creating one.
    const int devicePixels = Utilities::getWindowVisibleFrameBorderThickness(widget->effectiveWinId());
    // 2 device pixels at a ratio of 1.5 give 1.33; the margins round that to 1, while the pen
    // keeps the fraction.
    return devicePixels / widget->devicePixelRatioF();
}

void setVisibleFrameBorderMargins(QWidget *window)
{
    const int margin = qRound(visibleFrameBorderThickness(window));
    window->setContentsMargins(margin, margin, margin, margin);
}

void followWindowStateMargins(QWidget *window, QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = window->windowState();
    // Tested before the minimised flag because both can be set at once: a maximised window that is
    // minimised gets margins of 0.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        window->setContentsMargins(0, 0, 0, 0);
    else if (!(state & Qt::WindowMinimized))
        setVisibleFrameBorderMargins(window);
}

QColor dialogFrameBorderColor(const QWidget *dialog)
{
    if (!dialog->isActiveWindow())
        return Qt::darkGray;
    const int area = Utilities::getColorizationArea();
    if (area == Utilities::TitleBar_WindowBorder || area == Utilities::All)
        return Utilities::getColorizationColor();
    return Qt::black;
}

void paintVisibleFrameBorder(QWidget *widget, const QColor &color)
{
    if (!widget || widget->windowState() != Qt::WindowNoState || Utilities::isWin11OrGreater())
        return;
    const qreal t = visibleFrameBorderThickness(widget);
    const qreal w = widget->width();
    const qreal h = widget->height();
    const QLineF lines[] = {
        {0, 0, w, 0},
        {w - t, 0, w - t, h},
        {w, h - t, 0, h - t},
        {0, h, 0, 0},
    };
    QPainter painter(widget);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A thickness of 0 still draws a line, since a QPen of width 0 is one device pixel wide.
    painter.setPen(QPen(QBrush(color), t, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLines(lines, 4);
    painter.restore();
}
