#pragma once
// A content row shows its title, categories and adult flag in index
// widgets, which the list's accessible table does not expose: a screen
// reader reads the model's cells below them. These cells carry what the
// widgets show, kept up to date as the seller changes it:
//   column 0  the full title (Qt::AccessibleTextRole) and the row's check
//             mark (Qt::CheckStateRole, read as the cell's checked state);
//   column 1  the main category's name;
//   column 2  the sub category's name;
//   column 3  "성인" or "성인 아님", and the adult box's check mark.
// The view gets a delegate that paints no check mark of its own under the
// widgets, so nothing is drawn twice.

class QAbstractItemView;
class QModelIndex;

namespace contentrow {

// Call once the row's four index widgets are set; `titleCell` is the row's
// column-0 index.
void mirrorWidgetsIntoCells(QAbstractItemView *view, const QModelIndex &titleCell);

} // namespace contentrow
