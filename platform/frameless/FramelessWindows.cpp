/*
 * Makes registered windows frameless and turns left presses on their edges or title area into
 * system resizes and moves. Each registered window gets an event filter that asks hitTest what a
 * press means, and hitTest reads the title height and clickable controls stored for that window.
 * This state sits in a map keyed by window pointer, and an entry goes when its window is removed
 * or destroyed. The system answers of Utilities are a separate set of process-wide values that can
 * be set and reset.
 */
#include "FramelessWindows.h"

#include <QHash>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// These defaults are also what the getters report for an unknown window, for example a title
// height of 31.
struct WindowState {
    // QPointer becomes null when its object is destroyed, so stale entries can be detected.
    QList<QPointer<QObject>> hitTestVisible;
    int titleBarHeight = 31;
    int addCalls = 0;
    // An entry alone does not mean registration: setting a title height or a clickable control
    // before addWindow creates one too.
    bool registered = false;
};

// Registrations and answers live on the GUI thread, like the windows.
QHash<const QWindow *, WindowState> &windows()
{
    static QHash<const QWindow *, WindowState> states;
    return states;
}

struct Answers {
    int borderThickness = 1;
    bool win11 = false;
    int colorizationArea = Utilities::None;
    QColor colorizationColor = QColor(0x4F, 0x7A, 0xFA);
};

Answers &answers()
{
    static Answers current;
    return current;
}

// The rectangle of a hit-test-visible object in window coordinates.
QRect rectInWindow(const QWindow *window, QObject *object)
{
    // A hidden widget, or one in another native window, yields an empty rectangle, which contains
    // no point.
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        if (!widget->isVisible() || widget->window()->windowHandle() != window)
            return QRect();
        return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    }
    // A child window's geometry is relative to its parent, which for a direct child means window
    // coordinates.
    if (auto *child = qobject_cast<QWindow *>(object))
        return child->isVisible() ? child->geometry() : QRect();
    return QRect();
}

// Starts a system move or resize on a left press in the caption or an edge.
class MoveResizeFilter : public QObject {
public:
    // The window is the parent and deletes the filter with itself.
    explicit MoveResizeFilter(QWindow *window) : QObject(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return false;
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto hit = FramelessWindowsManager::hitTest(window, mouse->pos());
        switch (hit.result) {
        case FramelessWindowsManager::HitResult::Caption:
            // When the system move starts, true swallows the press; when it cannot start, false
            // lets the window handle the press normally.
            return window->startSystemMove();
        case FramelessWindowsManager::HitResult::Resize:
            return window->startSystemResize(hit.edges);
        case FramelessWindowsManager::HitResult::Client:
            break;
        }
        return false;
    }
};

} // namespace

void FramelessWindowsManager::addWindow(QWindow *window)
{
    if (!window)
        return;
    WindowState &state = windows()[window];
    // Counted before the early return, so repeated calls show up although they change nothing
    // else.
    ++state.addCalls;
    if (state.registered)
        return;
    state.registered = true;
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
    window->installEventFilter(new MoveResizeFilter(window));
    // Without this, a new window created at the same address would inherit the old state.
    QObject::connect(window, &QObject::destroyed, [window] { windows().remove(window); });
}

// Forgets the title height, clickable controls and call count as well; the frameless hint stays on
// the window.
void FramelessWindowsManager::removeWindow(QWindow *window)
{
    if (!window || !windows().contains(window))
        return;
    for (QObject *child : window->children()) {
        // MoveResizeFilter has no Q_OBJECT macro, so qobject_cast could not identify it.
        if (auto *filter = dynamic_cast<MoveResizeFilter *>(child)) {
            window->removeEventFilter(filter);
            // Deleting at once would change the child list during this loop, and could destroy a
            // filter that is still handling an event.
            filter->deleteLater();
        }
    }
    windows().remove(window);
}

bool FramelessWindowsManager::isWindowRegistered(const QWindow *window)
{
    // value() returns a default state for an unknown window and, unlike operator[], adds no entry.
    return windows().value(window).registered;
}

int FramelessWindowsManager::addWindowCallCount(const QWindow *window)
{
    return windows().value(window).addCalls;
}

void FramelessWindowsManager::setHitTestVisible(QWindow *window, QObject *object, bool visible)
{
    if (!window || !object)
        return;
    auto &list = windows()[window].hitTestVisible;
    // Taking the object out first keeps it listed at most once, and is all that visible = false
    // needs. The next line clears entries of destroyed objects.
    list.removeAll(QPointer<QObject>(object));
    list.removeAll(QPointer<QObject>());
    if (visible)
        list.append(object);
}

bool FramelessWindowsManager::isHitTestVisible(const QWindow *window, const QObject *object)
{
    for (const QPointer<QObject> &entry : windows().value(window).hitTestVisible)
        if (entry == object)
            return true;
    return false;
}

void FramelessWindowsManager::setTitleBarHeight(QWindow *window, int height)
{
    // A negative height becomes 0, which leaves no title area at all.
    if (window)
        windows()[window].titleBarHeight = qMax(0, height);
}

int FramelessWindowsManager::titleBarHeight(const QWindow *window)
{
    return windows().value(window).titleBarHeight;
}

// Edges are tested before the title area, so the top band of a resizable window resizes rather
// than moves, even over a clickable control.
FramelessWindowsManager::HitTest FramelessWindowsManager::hitTest(const QWindow *window,
                                                                  const QPoint &pos)
{
    HitTest hit;
    if (!window || !isWindowRegistered(window))
        return hit;
    const WindowState state = windows().value(window);
    const QSize size = window->size();
    // Equal minimum and maximum sizes mean a fixed-size window, which has no resize bands.
    const bool resizable = !(window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                           && window->minimumSize() != window->maximumSize();
    if (resizable) {
        const int b = ResizeBorderWidth;
        // In an 800 by 600 window, x from 0 to 7 is the left band and x from 792 the right. Edges
        // add up, so a press at (3, 4) resizes from the top-left corner.
        if (pos.x() < b)
            hit.edges |= Qt::LeftEdge;
        if (pos.x() >= size.width() - b)
            hit.edges |= Qt::RightEdge;
        if (pos.y() < b)
            hit.edges |= Qt::TopEdge;
        if (pos.y() >= size.height() - b)
            hit.edges |= Qt::BottomEdge;
        if (hit.edges) {
            hit.result = HitResult::Resize;
            return hit;
        }
    }
    // With a height of 31, rows 0 to 30 belong to the title area.
    if (pos.y() < 0 || pos.y() >= state.titleBarHeight)
        return hit;
    // A press on a listed control stays a client press, so the control receives it.
    for (const QPointer<QObject> &object : state.hitTestVisible)
        if (object && rectInWindow(window, object).contains(pos))
            return hit;
    hit.result = HitResult::Caption;
    return hit;
}

int Utilities::getWindowVisibleFrameBorderThickness(WId)
{
    return answers().borderThickness;
}

bool Utilities::isWin11OrGreater()
{
    return answers().win11;
}

int Utilities::getColorizationArea()
{
    return answers().colorizationArea;
}

QColor Utilities::getColorizationColor()
{
    return answers().colorizationColor;
}

void Utilities::setVisibleFrameBorderThickness(int thickness)
{
    answers().borderThickness = thickness;
}

void Utilities::setWin11OrGreater(bool win11)
{
    answers().win11 = win11;
}

void Utilities::setColorizationArea(int area)
{
    answers().colorizationArea = area;
}

void Utilities::setColorizationColor(const QColor &color)
{
    answers().colorizationColor = color;
}

void Utilities::resetAnswers()
{
    // A fresh object carries the member defaults, so a new answer with an initialiser is reset
    // without changes here.
    answers() = Answers();
}
