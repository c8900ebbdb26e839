#pragma once
// Stands in for the Windows desktop, which always composes windows: on X11 a
// translucent window shows what lies below it only while a compositing
// manager runs; without one its transparent parts are black.

class QWidget;

namespace platform {

// True when the window system composes translucent windows over what lies
// below them: on X11 while a compositing manager owns the screen's
// _NET_WM_CM_S<n> selection, always on Wayland, never on a platform that
// has no window system (offscreen, minimal).
bool isCompositingAvailable();

// Sets Qt::WA_TranslucentBackground (with Qt::WA_NoSystemBackground when
// `noSystemBackground`) on a window that is not shown yet, when windows are
// composed; otherwise leaves it opaque, so it paints its own background.
// Returns whether the window is translucent.
bool setTranslucentBackgroundWhereComposited(QWidget *window, bool noSystemBackground = false);

} // namespace platform
