/*
 * Keeps a strip free along a window's edges and draws the border line there. The margins follow
 * the window state, and paint must run inside the window's paint event, as QPainter requires for
 * widgets.
 */
#include "FramelessBorder.h"

#include "FramelessWindows.h"
#include "VisibleFrameBorder.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace framelessborder {

void setNormalMargins(QWidget *window)
{
    // Margins are whole pixels, so a thickness of 1.5 reserves 2.
    const int margin = qRound(visibleFrameBorderThickness(window));
    window->setContentsMargins(margin, margin, margin, margin);
}

void followWindowState(QWidget *window, QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = window->windowState();
    // Tested before the minimized flag, so a window both minimized and maximized gets no margins;
    // one that is only minimized keeps those it has.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        window->setContentsMargins(0, 0, 0, 0);
    else if (!(state & Qt::WindowMinimized))
        setNormalMargins(window);
}

void paint(QWidget *window)
{
    if (window->windowState() != Qt::WindowNoState || Utilities::isWin11OrGreater())
        return;
    const qreal t = visibleFrameBorderThickness(window);
    const qreal w = window->width();
    const qreal h = window->height();
    const QLineF edges[] = {{0, 0, w, 0}, {w - t, 0, w - t, h}, {w, h - t, 0, h - t}, {0, h, 0, 0}};
    QColor color = Qt::black;
    const int area = Utilities::getColorizationArea();
    // An inactive window is grey whatever the colorization area says.
    if (!window->isActiveWindow())
        color = Qt::darkGray;
    else if (area == Utilities::TitleBar_WindowBorder || area == Utilities::All)
        color = Utilities::getColorizationColor();
    QPainter painter(window);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QBrush(color), t, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLines(edges, 4);
}

} // namespace framelessborder
