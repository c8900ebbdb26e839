#include "ContentRowCells.h"

#include "ContentTitleView.h"
#include "CustomCheckBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace {

// Paints a cell as usual, but without the check indicator of its
// Qt::CheckStateRole where an index widget covers the cell: the widget shows
// the mark itself.
class IndexWidgetCellDelegate : public QStyledItemDelegate {
public:
    explicit IndexWidgetCellDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (view->indexWidget(index))
            option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

private:
    QAbstractItemView *view;
};

void setCell(const QPersistentModelIndex &cell, const QString &text, Qt::CheckState state)
{
    if (!cell.isValid())
        return;
    QAbstractItemModel *model = const_cast<QAbstractItemModel *>(cell.model());
    model->setData(cell, text, Qt::AccessibleTextRole);
    model->setData(cell, state, Qt::CheckStateRole);
}

void setCell(const QPersistentModelIndex &cell, const QString &text)
{
    if (cell.isValid())
        const_cast<QAbstractItemModel *>(cell.model())->setData(cell, text, Qt::AccessibleTextRole);
}

Qt::CheckState stateOf(bool checked)
{
    return checked ? Qt::Checked : Qt::Unchecked;
}

void mirrorCategory(QAbstractItemView *view, const QModelIndex &index)
{
    auto *box = qobject_cast<QComboBox *>(view->indexWidget(index));
    if (!box)
        return;
    const QPersistentModelIndex cell(index);
    setCell(cell, box->currentText());
    QObject::connect(box, &QComboBox::currentTextChanged, box, [cell](const QString &name) { setCell(cell, name); });
}

} // namespace

namespace contentrow {

void mirrorWidgetsIntoCells(QAbstractItemView *view, const QModelIndex &titleCell)
{
    if (!dynamic_cast<IndexWidgetCellDelegate *>(view->itemDelegate()))
        view->setItemDelegate(new IndexWidgetCellDelegate(view));

    if (auto *title = qobject_cast<ContentTitleView *>(view->indexWidget(titleCell))) {
        const QPersistentModelIndex cell(titleCell);
        auto show = [title, cell] { setCell(cell, title->fullTitle(), stateOf(title->isChecked())); };
        show();
        QObject::connect(title, &ContentTitleView::changed, title, show);
    }
    mirrorCategory(view, titleCell.siblingAtColumn(1));
    mirrorCategory(view, titleCell.siblingAtColumn(2));
    if (auto *adult = qobject_cast<CustomCheckBox *>(view->indexWidget(titleCell.siblingAtColumn(3)))) {
        const QPersistentModelIndex cell(titleCell.siblingAtColumn(3));
        QCheckBox *box = adult->checkBox();
        auto show = [box, cell] {
            setCell(cell, box->isChecked() ? QStringLiteral("성인") : QStringLiteral("성인 아님"),
                    stateOf(box->isChecked()));
        };
        show();
        QObject::connect(box, &QCheckBox::toggled, adult, show);
    }
}

} // namespace contentrow
