#pragma once
// Item delegate that paints an item's text inset by fixed margins, while
// background, selection and focus still span the whole item.

#include <QStyledItemDelegate>

class TextMarginDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TextMarginDelegate(QObject *parent = nullptr, int leftMargin = 0, int rightMargin = 0);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    int leftMargin;
    int rightMargin;
};
