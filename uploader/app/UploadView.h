#pragma once
// The content-registration page of the work page: the content list (one row
// per item with its title, categories and adult flag), the current item's
// file list and, at the right, the item's detail editor. Items are added from
// the file and folder dialogs and by drops, built from the default settings;
// the checked items are registered on the site one per timer tick.

#include "CategoryType.h"
#include "ContentData.h"

#include <QModelIndex>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

class ContentDetailEditor;
class ContentTitleView;
class FileList;
class IKxControl;
class QFrame;
class QLabel;
class QMovie;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

class UploadView : public QWidget {
    Q_OBJECT
public:
    explicit UploadView(QWidget *parent = nullptr);
    // Stores the dialogs' folder under "default_directory".
    ~UploadView() override;

    // Builds one item for a file or folder path from the default settings
    // and appends its row.
    void addContent(const QString &path);
    // Adds the item's row and its widgets.
    void appendContent(QSharedPointer<CONTENT_DATA> content);

    // Sends the next checked item; true when one was registered.
    bool registerNext();
    void removeContentRow(int row);
    // Fills the file list with these files.
    void showFileList(const QList<QSharedPointer<FILE_DATA>> &files);

    // The site control that registers items and uploads frames and pictures
    // (handed on to the editor and the dialogs); the shared Tarvex control
    // when none was set.
    void setSiteControl(QSharedPointer<IKxControl> control);
    // Time between two registrations (1000 ms).
    void setRegisterInterval(int milliseconds);
    static constexpr int DefaultRegisterIntervalMs = 1000;

    // True while a registration run is under way.
    bool isRegistering() const;
    QStandardItemModel *contents() const { return contentModel; }
    ContentTitleView *titleViewAt(int row) const;
    QSharedPointer<CONTENT_DATA> contentAt(int row) const;

public slots:
    void onFileSelect();
    void onFolderSelect();
    void onCategoryChanged(QStandardItem *item, CategoryType cateType, QString cateName,
                           QString cateCode);
    void onAdultCheckChanged(QStandardItem *item, bool checked);
    void onContentSaved(QStandardItem *item);
    void onContentListCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void onFileItemDelete(QStandardItem *item);
    void onRegisterContent();
    void onNextRegisterContent();
    void onContentListAllSelect();
    void onContentListSelectDelete();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildForm();
    void showBusy();
    void endRun();
    // The one place where "the set control, or else the shared Tarvex
    // control" is decided; never null.
    QSharedPointer<IKxControl> control() const;
    void forgetCurrent();

    // The form's widgets that the page works with.
    QTreeView *contentListView = nullptr;
    QTreeView *fileListView = nullptr;
    ContentDetailEditor *contentSetDataBody = nullptr;
    QPushButton *openPayContentListButton = nullptr;
    QPushButton *openCopyrightListButton = nullptr;
    QPushButton *fileSelectButton = nullptr;
    QPushButton *folderSelectButton = nullptr;
    QPushButton *contentListAllSelectButton = nullptr;
    QPushButton *contentListSelectDeleteButton = nullptr;
    QPushButton *registerContentButton = nullptr;

    QStandardItemModel *contentModel = nullptr;
    FileList *fileModel = nullptr;
    QString defaultDirectory;
    QLabel *busyLabel = nullptr;
    QMovie *busyMovie = nullptr;
    QTimer registerTimer;
    QSharedPointer<IKxControl> siteControl;
    // From the register button until the run is over, the editor's save
    // included (it waits for the editor page in a nested loop).
    bool runStarted = false;
    // A step is sending an item (its request waits in a nested loop).
    bool stepRunning = false;
    // Set while the page itself moves the current row.
    bool ignoreRowChange = false;
};
