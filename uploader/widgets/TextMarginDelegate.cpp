/*
 * Paints an item in two passes: the style draws everything except the text, then the text alone is
 * drawn into the style's text rectangle, narrowed by the two margins.
 */
#include "TextMarginDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

TextMarginDelegate::TextMarginDelegate(QObject *parent, int left, int right)
    : QStyledItemDelegate(parent), leftMargin(left), rightMargin(right)
{
}

void TextMarginDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString text = item.text;
    // Emptied so that CE_ItemViewItem does not also draw the text at its place without margins.
    item.text.clear();

    QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    textRect.setLeft(textRect.left() + leftMargin);
    // With margins 5 and 8, a rectangle from x 10 to 109 becomes 15 to 101.
    textRect.setRight(textRect.right() - rightMargin);

    painter->save();
    item.font.setHintingPreference(QFont::PreferFullHinting);
    painter->setFont(item.font);
    style->drawItemText(painter, textRect, int(item.displayAlignment), item.palette,
                        item.state.testFlag(QStyle::State_Enabled), text, QPalette::Text);
    painter->restore();
}
