#pragma once
// The upload view's file list: a two-column model (name with a remove
// button, size) of the current content item's files, shown in a tree view.
// Each row's column-0 item holds the file's record under ContentDataRole.
//
// An item may hold tens of thousands of files, so a row's FileTitleView is
// made only while the row is on screen or near it: rows that scroll into
// view get theirs at once, rows far out of view give theirs up. Row 0 keeps
// its view, because every row is as high as row 0.

#include "ContentData.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QWidget;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives the rows on screen, and a few before and after them, their
    // title views, and takes them from rows further away.
    void updateTitleViews();
    void placeTitleViews();
    void makeTitleView(const QModelIndex &index);

    QTreeView *view;
    // The view's viewport, whose resizes move the rows on screen. Kept apart
    // from the view: its events still arrive while the view is being
    // destroyed, when the view can no longer be asked for it.
    QWidget *viewport;
    QStandardItemModel *fileModel;
    // Column-0 indexes of the rows that have a title view.
    QList<QPersistentModelIndex> madeRows;
    // Model changes settle (the view lays its rows out again) before the
    // title views follow them.
    QTimer modelChanged;
    bool updating = false;
    bool updateAgain = false;
    // Set while showFiles appends the rows.
    bool filling = false;
};
