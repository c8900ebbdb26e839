/*
 * An icon list whose rows are reordered by taking one out of a QStandardItemModel and inserting it
 * elsewhere. The up and down steps and a drop all end in moveRow(), and the row that becomes
 * current is reported through fireCurrentRowChanged, with -1 for none.
 */
#include "ImageListView.h"

#include <QDropEvent>
#include <QStandardItemModel>

ImageListView::ImageListView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::InternalMove);
    setResizeMode(QListView::Adjust);
}

void ImageListView::removeCurrent()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    model()->removeRow(current.row());
    // currentChanged() may already have reported during the removal, but with the old numbering.
    // Removing row 0 of three reports 1 first, the neighbour's old row, and then 0 here, its final
    // one.
    emit fireCurrentRowChanged(currentIndex().isValid() ? currentIndex().row() : -1);
}

void ImageListView::moveUp()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() > 0)
        moveRow(current.row(), current.row() - 1);
}

void ImageListView::moveDown()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() < model()->rowCount() - 1)
        moveRow(current.row(), current.row() + 1);
}

void ImageListView::moveRow(int from, int to)
{
    auto *items = qobject_cast<QStandardItemModel *>(model());
    if (!items)
        return;
    // The target is the final position, counted with the moved row already out: moving 0 to 2 in A
    // B C leaves B C, and inserting at 2 gives B C A.
    items->insertRow(to, items->takeRow(from));
    setCurrentIndex(items->index(to, 0));
}

void ImageListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    emit fireCurrentRowChanged(current.isValid() ? current.row() : -1);
}

void ImageListView::dropEvent(QDropEvent *event)
{
    // Qt's own internal-move handling is not run: the picture is taken out
    // and put in again at the target's row.
    const QModelIndexList selected = selectedIndexes();
    const QModelIndex target = indexAt(event->pos());
    if (selected.isEmpty() || !selected.first().isValid() || !target.isValid()) {
        event->ignore();
        return;
    }
    moveRow(selected.first().row(), target.row());
    // Not a move action: the drag's source must not remove the row as well.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
