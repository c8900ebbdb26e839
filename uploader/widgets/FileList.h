#pragma once
// The upload view's file list: a two-column model (name with a remove
// button, size) of the current content item's files, shown in a tree view.
// Each row's column-0 item holds the file's record under ContentDataRole.

#include "ContentData.h"

#include <QObject>

class QStandardItem;
class QStandardItemModel;
class QTreeView;

class FileList : public QObject {
    Q_OBJECT
public:
    // Sets up `view` with a new empty model whose Qt parent is `modelParent`.
    FileList(QTreeView *view, QObject *modelParent);

    QStandardItemModel *model() const { return fileModel; }

    // Replaces the rows with one row per file, in order.
    void showFiles(const QList<QSharedPointer<FILE_DATA>> &files);

    // Removes the file of this row from `content.files` (the first entry
    // with the same path) and the row itself. Returns false, changing
    // nothing, when the row holds no file or the item has no such file.
    bool removeFile(QStandardItem *fileItem, CONTENT_DATA &content);

signals:
    // A row's remove button was pressed; `item` is the row's column-0 item.
    void fireFileDeleteButtonClicked(QStandardItem *item);

private:
    QTreeView *view;
    QStandardItemModel *fileModel;
};
