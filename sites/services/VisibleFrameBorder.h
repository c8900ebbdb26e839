#pragma once
// The thin border that frameless windows keep: its thickness in
// device-independent pixels, the contents margins that leave room for it,
// and the border itself, which systems before Windows 11 do not draw
// around a frameless window. Shared by the main window and the frameless
// dialogs.

#include <QColor>

class QEvent;
class QWidget;

// The visible frame border thickness of the widget's native window divided
// by the widget's device pixel ratio.
double visibleFrameBorderThickness(const QWidget *widget);

// Contents margins of the rounded thickness on all four sides: the margins
// of a frameless window in the normal state.
void setVisibleFrameBorderMargins(QWidget *window);

// From the window's changeEvent: after a window-state change, margins 0
// when maximised or full screen, nothing when minimised, otherwise the
// normal margins. Other events change nothing.
void followWindowStateMargins(QWidget *window, QEvent *event);

// The border colour of a frameless dialog: dark grey while inactive, the
// system's colorization colour when the system colours window borders,
// black otherwise.
QColor dialogFrameBorderColor(const QWidget *dialog);

// Draws the border of that thickness along the widget's four edges in
// `color`, from the widget's paintEvent: only in the normal window state
// (not minimised, maximised or full screen) and only before Windows 11.
void paintVisibleFrameBorder(QWidget *widget, const QColor &color);
