#include "VisibleFrameBorder.h"

#include "FramelessWindows.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QWidget>

double visibleFrameBorderThickness(const QWidget *widget)
{
    if (!widget)
        return 0.0;
    // effectiveWinId: the native window the widget lives in, without creating one.
    const int devicePixels = Utilities::getWindowVisibleFrameBorderThickness(widget->effectiveWinId());
    return devicePixels / widget->devicePixelRatioF();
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
    painter.setPen(QPen(QBrush(color), t, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLines(lines, 4);
    painter.restore();
}
