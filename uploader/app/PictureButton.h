#pragma once
// A push button that draws its icon pixel for pixel at the window's device
// pixel ratio. The style shrinks an icon's pixmap to whole logical pixels, so
// at a fractional ratio (an X server at 96.08 dpi) a 45 x 30 drawing is
// squeezed into 44 x 29 and a one-pixel line can vanish.

#include <QIcon>
#include <QPushButton>

class PictureButton : public QPushButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

    // The icon shown instead of the normal one while the button is hovered
    // or pressed; none by default.
    void setHoverIcon(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon hover;
};
