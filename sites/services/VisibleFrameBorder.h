#pragma once
// Thickness of the thin border that frameless windows keep, in
// device-independent pixels.

class QWidget;

// The visible frame border thickness of the widget's native window divided
// by the widget's device pixel ratio.
double visibleFrameBorderThickness(const QWidget *widget);
