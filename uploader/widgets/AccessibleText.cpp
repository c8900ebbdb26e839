#include "AccessibleText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace accessibletext {

namespace {
void keepText(QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return;
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        text = label->text();
    if (!text.isEmpty())
        widget->setAccessibleName(text);
}
} // namespace

void keepTextsAsAccessibleNames(QWidget *root)
{
    keepText(root);
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        keepText(child);
}

} // namespace accessibletext
