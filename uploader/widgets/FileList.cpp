#include "FileList.h"

#include "FileTitleView.h"
#include "SharedUtilities.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Rows given their views beyond each edge of the screen, so that a short
// scroll back and forth does not make and drop the same views.
constexpr int SpareRows = 3;

// A file row's column-0 item. Its record (ContentDataRole) and accessible
// text (the file name) are read from the record it keeps, so a row costs
// no stored values; a value set on the item replaces them.
class FileNameItem : public QStandardItem {
public:
    explicit FileNameItem(QSharedPointer<FILE_DATA> record) : file(std::move(record)) {}

    QVariant data(int role) const override
    {
        if (role == ContentDataRole)
            return QVariant::fromValue(file);
        if (role == Qt::AccessibleTextRole) {
            const QVariant own = QStandardItem::data(role);
            return own.isValid() ? own : QVariant(file->name);
        }
        return QStandardItem::data(role);
    }

    void setData(const QVariant &value, int role) override
    {
        if (role != ContentDataRole) {
            QStandardItem::setData(value, role);
            return;
        }
        file = fileFromVariant(value);
        emitDataChanged();
    }

private:
    QSharedPointer<FILE_DATA> file;
};

// A file row's column-1 item: its text is the file size as formatSize
// writes it, made when first asked for.
class FileSizeItem : public QStandardItem {
public:
    explicit FileSizeItem(qint64 bytes) : size(quint64(qMax<qint64>(bytes, 0))) {}

    QVariant data(int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QStandardItem::data(role);
        const QVariant own = QStandardItem::data(role);
        if (own.isValid())
            return own;
        if (text.isNull())
            text = formatSize(size);
        return text;
    }

private:
    quint64 size;
    mutable QString text;
};

} // namespace

FileList::FileList(QTreeView *fileListView, QObject *modelParent)
    : QObject(fileListView), view(fileListView), viewport(fileListView->viewport()),
      fileModel(new QStandardItemModel(0, 2, modelParent))
{
    fileModel->setHorizontalHeaderLabels({QStringLiteral("파일 이름"), QStringLiteral("용량")});
    view->setModel(fileModel);
    view->setAlternatingRowColors(true);
    view->setRootIsDecorated(false);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->header()->setSectionsMovable(false);
    view->setColumnWidth(0, 400);
    // Every row holds the same single-line view, so all rows are as high as
    // the first; the view need not ask each of thousands of rows.
    view->setUniformRowHeights(true);

    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileList::updateTitleViews);
    viewport->installEventFilter(this);
    modelChanged.setSingleShot(true);
    modelChanged.setInterval(0);
    connect(&modelChanged, &QTimer::timeout, this, &FileList::updateTitleViews);
    auto later = [this] {
        if (!filling && !modelChanged.isActive())
            modelChanged.start();
    };
    connect(fileModel, &QAbstractItemModel::rowsInserted, this, later);
    connect(fileModel, &QAbstractItemModel::rowsRemoved, this, later);
    connect(fileModel, &QAbstractItemModel::rowsMoved, this, later);
    connect(fileModel, &QAbstractItemModel::modelReset, this, later);
    connect(fileModel, &QAbstractItemModel::layoutChanged, this, later);
}

void FileList::showFiles(const QList<QSharedPointer<FILE_DATA>> &files)
{
    filling = true;
    fileModel->removeRows(0, fileModel->rowCount());
    madeRows.clear();
    for (const QSharedPointer<FILE_DATA> &file : files)
        fileModel->appendRow({new FileNameItem(file), new FileSizeItem(file->size)});
    filling = false;
    updateTitleViews();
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

bool FileList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport && event->type() == QEvent::Resize)
        updateTitleViews();
    return QObject::eventFilter(watched, event);
}

void FileList::makeTitleView(const QModelIndex &index)
{
    QStandardItem *nameItem = fileModel->itemFromIndex(index);
    const QSharedPointer<FILE_DATA> file = nameItem ? fileFromVariant(nameItem->data(ContentDataRole)) : nullptr;
    if (!file)
        return;
    auto *title = new FileTitleView(nameItem);
    title->setTitle(file->name);
    view->setIndexWidget(index, title);
    connect(title, &FileTitleView::fireFileDeleteButtonClicked, this, &FileList::fireFileDeleteButtonClicked);
    madeRows.append(QPersistentModelIndex(index));
}

void FileList::updateTitleViews()
{
    // Making a view can move the rows (the first one sets their height), and
    // the call that reports it comes back here: it is taken up by a second
    // round instead.
    if (updating) {
        updateAgain = true;
        return;
    }
    updating = true;
    for (int round = 0; round < 4; ++round) {
        updateAgain = false;
        placeTitleViews();
        if (!updateAgain)
            break;
    }
    updating = false;
}

void FileList::placeTitleViews()
{
    const int rows = fileModel->rowCount();
    if (rows == 0) {
        madeRows.clear();
        return;
    }
    // Row 0 first: its height is every row's height, and the rows on screen
    // are found by that height.
    if (!view->indexWidget(fileModel->index(0, 0)))
        makeTitleView(fileModel->index(0, 0));

    const int height = view->viewport()->height();
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    const QModelIndex bottom = view->indexAt(QPoint(0, qMax(0, height - 1)));
    const int firstShown = top.isValid() ? top.row() : 0;
    const int lastShown = bottom.isValid() ? bottom.row() : rows - 1;
    const int first = qMax(0, firstShown - SpareRows);
    const int last = qMin(rows - 1, lastShown + SpareRows);

    // Views of rows out of range go (the view deletes them later, so a
    // button whose click led here is not deleted under its own signal).
    for (int i = madeRows.size() - 1; i >= 0; --i) {
        const QPersistentModelIndex made = madeRows.at(i);
        if (!made.isValid() || !view->indexWidget(made)) {
            madeRows.removeAt(i); // its row, or the view's widgets, went
        } else if (made.row() != 0 && (made.row() < first || made.row() > last)) {
            view->setIndexWidget(made, nullptr);
            madeRows.removeAt(i);
        }
    }
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = fileModel->index(row, 0);
        if (!view->indexWidget(index))
            makeTitleView(index);
    }
}
