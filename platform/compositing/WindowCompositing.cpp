#include "WindowCompositing.h"

#include <QGuiApplication>
#include <QWidget>
#include <QX11Info>

namespace platform {

bool isCompositingAvailable()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return QX11Info::isCompositingManagerRunning(QX11Info::appScreen());
    return platform.startsWith(QLatin1String("wayland"));
}

bool setTranslucentBackgroundWhereComposited(QWidget *window, bool noSystemBackground)
{
    if (!isCompositingAvailable())
        return false;
    if (noSystemBackground)
        window->setAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_TranslucentBackground);
    return true;
}

} // namespace platform
