#include "FileList.h"

#include "FileTitleView.h"
#include "SharedUtilities.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

FileList::FileList(QTreeView *fileListView, QObject *modelParent)
    : QObject(fileListView), view(fileListView), fileModel(new QStandardItemModel(0, 2, modelParent))
{
    fileModel->setHorizontalHeaderLabels({QStringLiteral("파일 이름"), QStringLiteral("용량")});
    view->setModel(fileModel);
    view->setAlternatingRowColors(true);
    view->setRootIsDecorated(false);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->header()->setSectionsMovable(false);
    view->setColumnWidth(0, 400);
}

void FileList::showFiles(const QList<QSharedPointer<FILE_DATA>> &files)
{
    fileModel->removeRows(0, fileModel->rowCount());
    for (const QSharedPointer<FILE_DATA> &file : files) {
        auto *nameItem = new QStandardItem;
        nameItem->setData(QVariant::fromValue(file), ContentDataRole);
        nameItem->setData(file->name, Qt::AccessibleTextRole);
        auto *sizeItem = new QStandardItem(formatSize(quint64(qMax<qint64>(file->size, 0))));
        fileModel->appendRow({nameItem, sizeItem});

        auto *title = new FileTitleView(nameItem);
        title->setTitle(file->name);
        view->setIndexWidget(nameItem->index(), title);
        connect(title, &FileTitleView::fireFileDeleteButtonClicked, this,
                &FileList::fireFileDeleteButtonClicked);
    }
}

bool FileList::removeFile(QStandardItem *fileItem, CONTENT_DATA &content)
{
    if (!fileItem || fileItem->model() != fileModel)
        return false;
    const QSharedPointer<FILE_DATA> file = fileFromVariant(fileItem->data(ContentDataRole));
    if (!file)
        return false;
    for (int i = 0; i < content.files.size(); ++i) {
        if (content.files[i]->path == file->path) {
            content.files.removeAt(i);
            fileModel->removeRow(fileItem->row());
            return true;
        }
    }
    return false;
}
