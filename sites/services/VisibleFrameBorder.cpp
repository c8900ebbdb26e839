#include "VisibleFrameBorder.h"

#include "FramelessWindows.h"

#include <QWidget>

double visibleFrameBorderThickness(const QWidget *widget)
{
    if (!widget)
        return 0.0;
    // effectiveWinId: the native window the widget lives in, without creating one.
    const int devicePixels = Utilities::getWindowVisibleFrameBorderThickness(widget->effectiveWinId());
    return devicePixels / widget->devicePixelRatioF();
}
