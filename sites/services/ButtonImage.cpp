/*
 * Turns a button into a bare picture: the image becomes its icon, and border and text are removed.
 */
#include "SharedUtilities.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>

void setButtonImage(QAbstractButton *button, const QString &imagePath, bool zeroMargins)
{
    if (!button)
        return;
    const QPixmap pixmap(imagePath);
    button->setIcon(QIcon(pixmap));
    // Without this the icon would be drawn at the style's default size instead of the image's own.
    button->setIconSize(pixmap.size());
    button->setStyleSheet(zeroMargins
        ? QStringLiteral("QPushButton {  border: none; margin: 0px;padding: 0px;}QPushButton:checked{background-color: transparent;} QPushButton:pressed {background-color: transparent;} ")
        : QStringLiteral("QPushButton {  border: none} QPushButton:checked{background-color: transparent;} QPushButton:pressed {background-color: transparent;}"));
    button->setText(QString());
}
