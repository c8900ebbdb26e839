#pragma once
// Stands in for the frameless-window library: frameless registration of a
// native window with moving and resizing from a title-bar and edge hit test,
// hit-test-visible title-bar controls, and the system answers about the
// window border and colourisation. Tests can set those answers.

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QWindow>
#include <Qt>

class FramelessWindowsManager {
public:
    // Gives the window the frameless hint and starts moving it when the
    // title area is dragged and resizing it when an edge is dragged
    // (QWindow::startSystemMove / startSystemResize). Registering a window a
    // second time changes nothing. A null window is ignored.
    static void addWindow(QWindow *window);
    static void removeWindow(QWindow *window);
    static bool isWindowRegistered(const QWindow *window);
    // How many times addWindow was called for this window (tests check that
    // a window registers once).
    static int addWindowCallCount(const QWindow *window);

    // A visible control under the cursor inside the title area stays
    // clickable instead of starting a move.
    static void setHitTestVisible(QWindow *window, QObject *object, bool visible = true);
    static bool isHitTestVisible(const QWindow *window, const QObject *object);

    // Height of the title area (from the window's top) that moves the window;
    // 31 by default, the uploader's title-bar height.
    static void setTitleBarHeight(QWindow *window, int height);
    static int titleBarHeight(const QWindow *window);

    // Width of the band along the window's edges that resizes it.
    static constexpr int ResizeBorderWidth = 8;

    enum class HitResult { Client, Caption, Resize };
    struct HitTest {
        HitResult result = HitResult::Client;
        Qt::Edges edges;  // for Resize
    };
    // What a press at `pos` (window coordinates) does in a registered window.
    static HitTest hitTest(const QWindow *window, const QPoint &pos);
};

class Utilities {
public:
    // Colourisation areas as the system reports them.
    enum ColorizationArea { None = 0, StartMenu_TaskBar_ActionCenter = 1, TitleBar_WindowBorder = 2, All = 3 };

    // Visible frame border thickness of a native window, in device pixels (1).
    static int getWindowVisibleFrameBorderThickness(WId windowId);
    // Whether the system is Windows 11 or later (false).
    static bool isWin11OrGreater();
    // Where the system uses the accent colour (None).
    static int getColorizationArea();
    // The accent colour.
    static QColor getColorizationColor();

    // Tests set the answers; resetAnswers restores the defaults above.
    static void setVisibleFrameBorderThickness(int thickness);
    static void setWin11OrGreater(bool win11);
    static void setColorizationArea(int area);
    static void setColorizationColor(const QColor &color);
    static void resetAnswers();
};
