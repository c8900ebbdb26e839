#include "ElidedTitle.h"

#include <QFontMetrics>
#include <QLabel>

void showElidedTitle(QLabel *label, const QString &title)
{
    QString shown = label->fontMetrics().elidedText(title, Qt::ElideRight, label->width());
    shown.replace(QChar(0x2026), QStringLiteral("..."));
    // Titles come from file and folder names: never rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(shown);
    label->setAccessibleName(title);
}
