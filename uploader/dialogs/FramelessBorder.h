#pragma once
// The thin border of a frameless dialog: contents margins that follow the
// window state and a border drawn where the system draws none. Behaves as
// the alert dialog's own border.

class QWidget;
class QEvent;

namespace framelessborder {

// Contents margins of the visible frame border thickness in the normal
// state, 0 when maximised or full screen; after a window-state change.
void followWindowState(QWidget *window, QEvent *event);
// Sets the normal-state margins.
void setNormalMargins(QWidget *window);
// Draws the border (only before Windows 11 and in the normal state).
void paint(QWidget *window);

} // namespace framelessborder
