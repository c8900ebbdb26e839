/*
 * Paints the button in two passes: the style draws the frame and text from an option without its
 * icon, then paintEvent renders the icon itself and centres it in the contents area, snapped to
 * the device pixel grid.
 */
#include "PictureButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

PictureButton::PictureButton(QWidget *parent) : QPushButton(parent) {}

void PictureButton::setHoverIcon(const QIcon &icon)
{
    hover = icon;
    update();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool hovered = option.state & (QStyle::State_MouseOver | QStyle::State_Sunken);
    // Without a hover icon the normal one stays in use while the pointer is over the button.
    const QIcon picture = hovered && !hover.isNull() ? hover : option.icon;
    // The style draws the background and any text; the picture follows.
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (picture.isNull())
        return;

    const qreal ratio = devicePixelRatioF();
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : QIcon::Normal;
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    // Rendered at the size in device pixels, placed on whole device pixels.
    QPixmap pixmap = picture.pixmap((QSizeF(iconSize()) * ratio).toSize(), mode, state);
    if (pixmap.isNull())
        return;
    pixmap.setDevicePixelRatio(ratio);
    const QSizeF size = QSizeF(pixmap.size()) / ratio;
    const QPointF centre =
        QRectF(style()->subElementRect(QStyle::SE_PushButtonContents, &option, this)).center();
    // Snapping happens in device pixels: at ratio 1.5 a left edge of 10.3 becomes qRound(15.45) /
    // 1.5 = 10, so the pixmap is not resampled.
    const QPointF topLeft(qRound((centre.x() - size.width() / 2) * ratio) / ratio,
                          qRound((centre.y() - size.height() / 2) * ratio) / ratio);
    painter.drawPixmap(topLeft, pixmap);
}
