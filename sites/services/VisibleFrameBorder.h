#pragma once
// Thickness of the thin border that frameless windows keep, in
// device-independent pixels, and the border itself, which systems before
// Windows 11 do not draw around a frameless window.

class QColor;
class QWidget;

// The visible frame border thickness of the widget's native window divided
// by the widget's device pixel ratio.
double visibleFrameBorderThickness(const QWidget *widget);

// Draws the border of that thickness along the widget's four edges in
// `color`, from the widget's paintEvent: only in the normal window state
// (not minimised, maximised or full screen) and only before Windows 11.
void paintVisibleFrameBorder(QWidget *widget, const QColor &color);
