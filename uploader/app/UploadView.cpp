#include "UploadView.h"

#include "AccessibleText.h"
#include "CategoryComboBox.h"
#include "ContentChecks.h"
#include "ContentDetailEditor.h"
#include "ContentRowCells.h"
#include "ContentTitleView.h"
#include "Confirmation.h"
#include "CustomCheckBox.h"
#include "ExtractSnapshotDialog.h"
#include "FileDialogPaths.h"
#include "FileList.h"
#include "HtmlSanitizer.h"
#include "IKxControl.h"
#include "ImplementationConfig.h"
#include "ItemDefaults.h"
#include "SharedUtilities.h"
#include "SiteDB.h"
#include "kxControlFactory.h"
#include "ui_UploadView.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTreeView>

namespace {

// The registration run's local checks: the detail editor's limits, on the
// body as it would be sent (cleaned), so a body of script alone counts as
// empty.
bool passesLocalChecks(const CONTENT_DATA &content)
{
    return contentchecks::firstFailure(content.title.simplified(), htmlsanitizer::clean(content.body)).isEmpty();
}

} // namespace

UploadView::UploadView(QWidget *parent) : QWidget(parent)
{
    buildForm();

    busyLabel = new QLabel(this, Qt::ToolTip);
    busyLabel->setObjectName(QStringLiteral("registerBusyLabel"));
    busyLabel->setAccessibleName(QStringLiteral("컨텐츠 등록 중"));
    busyLabel->setFixedSize(16, 16);
    busyMovie = new QMovie(QStringLiteral(":/images/ajax-loader.gif"), QByteArray(), busyLabel);
    busyLabel->setMovie(busyMovie);
    registerTimer.setInterval(DefaultRegisterIntervalMs);
    // One registration a second: a coarse timer may fire up to 5 % late.
    registerTimer.setTimerType(Qt::PreciseTimer);
    setAcceptDrops(true);

    defaultDirectory =
        QSettings()
            .value(QStringLiteral("default_directory"),
                   QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0))
            .toString();

    // The page owns the content model. Made after the form: the page's
    // children go in the order they came, so the view and the editor that use
    // the model are gone before it.
    contentModel = new QStandardItemModel(0, 4, this);
    contentModel->setHorizontalHeaderLabels(
        {QStringLiteral("컨텐츠 제목"), QStringLiteral("대분류"), QStringLiteral("소분류"), QStringLiteral("성인")});
    // The editor forgets a row that is being removed before the view reports
    // the new current row.
    contentSetDataBody->watchModel(contentModel);
    contentListView->setModel(contentModel);
    QHeaderView *header = contentListView->header();
    const int widths[] = {245, 83, 100, 30};
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, widths[column]);
    header->setMinimumSectionSize(80);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsMovable(false);
    contentListView->setAlternatingRowColors(true);
    contentListView->setRootIsDecorated(false);
    contentListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(contentListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &UploadView::onContentListCurrentRowChanged);

    // The file model's Qt parent is the content list view whose current row it
    // details; it goes before fileListView (a later child of the same frame),
    // which then simply drops it.
    fileModel = new FileList(fileListView, contentListView);
    connect(fileModel, &FileList::fireFileDeleteButtonClicked, this, &UploadView::onFileItemDelete);

    connect(openCopyrightListButton, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(ImplementationConfig::instance().url(
            QLatin1String(ImplementationConfig::Tarvex), QStringLiteral("/html/copyright/copy_05.php")));
    });
    connect(fileSelectButton, &QPushButton::clicked, this, &UploadView::onFileSelect);
    connect(folderSelectButton, &QPushButton::clicked, this, &UploadView::onFolderSelect);
    connect(contentListAllSelectButton, &QPushButton::clicked, this, &UploadView::onContentListAllSelect);
    connect(contentListSelectDeleteButton, &QPushButton::clicked, this,
            &UploadView::onContentListSelectDelete);
    connect(registerContentButton, &QPushButton::clicked, this, &UploadView::onRegisterContent);
    connect(&registerTimer, &QTimer::timeout, this, &UploadView::onNextRegisterContent);
    connect(contentSetDataBody, &ContentDetailEditor::fireContentDetailEditorSave, this,
            &UploadView::onContentSaved);
    openPayContentListButton->hide();
    contentSetDataBody->setSiteControl(control());
}

UploadView::~UploadView()
{
    registerTimer.stop();
    QSettings().setValue(QStringLiteral("default_directory"), defaultDirectory);
}

void UploadView::buildForm()
{
    // The form's parts are kept in the page's members; the Ui object only
    // builds them.
    Ui::UploadView form;
    form.setupUi(this);
    contentListView = form.contentListView;
    fileListView = form.fileListView;
    contentSetDataBody = form.contentSetDataBody;
    openPayContentListButton = form.openPayContentListButton;
    openCopyrightListButton = form.openCopyrightListButton;
    fileSelectButton = form.fileSelectButton;
    folderSelectButton = form.folderSelectButton;
    contentListAllSelectButton = form.contentListAllSelectButton;
    contentListSelectDeleteButton = form.contentListSelectDeleteButton;
    registerContentButton = form.registerContentButton;
    // Before the style sheet replaces the buttons' texts by pictures.
    accessibletext::keepTextsAsAccessibleNames(form.widget);
}

void UploadView::setSiteControl(QSharedPointer<IKxControl> control)
{
    siteControl = std::move(control);
    contentSetDataBody->setSiteControl(this->control());
}

// QTimer applies a new interval to a running timer as well, by starting its wait again.
void UploadView::setRegisterInterval(int milliseconds)
{
    registerTimer.setInterval(milliseconds);
}

// Decided at each call rather than stored, so setSiteControl takes effect from the next
// registration step on.
QSharedPointer<IKxControl> UploadView::control() const
{
    return siteControl ? siteControl : kxControlFactory::instance()->tarvexControl();
}

// True from the button press to endRun, the pauses between ticks included; stepRunning covers just
// the time inside registerNext.
bool UploadView::isRegistering() const
{
    return runStarted;
}

// Null for a row that does not exist or has no title widget, so callers check the result before
// using it.
ContentTitleView *UploadView::titleViewAt(int row) const
{
    return qobject_cast<ContentTitleView *>(contentListView->indexWidget(contentModel->index(row, 0)));
}

// The returned pointer shares the content with the row and keeps it alive even if the row is
// removed while the caller still works on it.
QSharedPointer<CONTENT_DATA> UploadView::contentAt(int row) const
{
    QStandardItem *item = contentModel->item(row, 0);
    return item ? contentFromVariant(item->data(ContentDataRole)) : QSharedPointer<CONTENT_DATA>();
}

// ---- adding items ----

void UploadView::onFileSelect()
{
    QFileDialog dialog(nullptr, QStringLiteral("파일을 선택해주세요"), defaultDirectory);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QString &path : withoutEnclosingFirst(dialog.selectedFiles())) {
        // The next dialog opens in the folder of the last file taken: "/v/a/film.avi" gives
        // "/v/a". onFolderSelect keeps the chosen folder itself instead.
        defaultDirectory = QFileInfo(path).absolutePath();
        addContent(path);
    }
}

void UploadView::onFolderSelect()
{
    QFileDialog dialog(nullptr, QStringLiteral("폴더를 선택하여주세요."), defaultDirectory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QString &path : withoutEnclosingFirst(dialog.selectedFiles())) {
        defaultDirectory = path;
        addContent(path);
    }
}

void UploadView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void UploadView::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        // toLocalFile() writes forward slashes on Windows too, so this one pattern is enough. A
        // path in the temporary folder is passed over and the rest of the drop is still added.
        if (path.contains(QStringLiteral("AppData/Local/Temp"), Qt::CaseInsensitive))
            continue;
        addContent(path);
    }
}

void UploadView::addContent(const QString &path)
{
    auto content = QSharedPointer<CONTENT_DATA>::create();
    const QFileInfo info(path);
    const QString name = info.isFile() ? info.completeBaseName() : info.fileName();
    content->title = itemdefaults::TitleHeader.read().simplified() + name
                     + itemdefaults::TitleFooter.read().simplified();

    const QString site = CategoryComboBox::siteName();
    content->mainCateName = itemdefaults::MainCategory.read();
    SiteDB::instance()->mainCategoryCode(site, content->mainCateName, content->mainCateCode);
    content->subCateName = itemdefaults::SubCategory.read();
    SiteDB::instance()->subCategoryCode(site, content->mainCateName, content->subCateName,
                                        content->subCateCode);
    if (content->mainCateName == QStringLiteral("성인") || content->subCateName.contains(QStringLiteral("성인")))
        content->adult = true;
    else
        content->adult = itemdefaults::Adult.read();
    content->titleBold = itemdefaults::TitleBold.read();

    content->path = path;
    content->scanFiles();
    if (itemdefaults::BodyHeaderOn.read())
        content->body += itemdefaults::BodyHeader.read();

    if (itemdefaults::SnapshotOnAdding.read() && !content->mainCateName.contains(QStringLiteral("성인"))) {
        ExtractSnapshotDialog dialog(content, itemdefaults::SnapshotCount.read());
        dialog.setSiteControl(control());
        dialog.exec();
        if (!dialog.htmlList.isEmpty())
            content->body += dialog.htmlList.join(QStringLiteral("<br>"));
    }
    appendContent(content);
}

void UploadView::appendContent(QSharedPointer<CONTENT_DATA> content)
{
    const bool wasEmpty = contentModel->rowCount() == 0;
    QStandardItem *item = content->takeItem();
    contentModel->appendRow(item);
    item->setData(QVariant::fromValue(content), ContentDataRole);
    const int row = item->row();

    auto *title = new ContentTitleView;
    title->setTitle(content->title);
    title->setChecked(true);
    contentListView->setIndexWidget(contentModel->index(row, 0), title);

    auto *mainBox = new CategoryComboBox(item, MainCategory, content->mainCateName, QString());
    mainBox->setAccessibleName(QStringLiteral("대분류"));
    connect(mainBox, &CategoryComboBox::fireCategoryChanged, this, &UploadView::onCategoryChanged);
    contentListView->setIndexWidget(contentModel->index(row, 1), mainBox);

    auto *subBox = new CategoryComboBox(item, SubCategory, content->mainCateName, content->subCateName);
    subBox->setAccessibleName(QStringLiteral("소분류"));
    connect(subBox, &CategoryComboBox::fireCategoryChanged, this, &UploadView::onCategoryChanged);
    contentListView->setIndexWidget(contentModel->index(row, 2), subBox);

    auto *adultBox = new CustomCheckBox(item);
    adultBox->checkBox()->setAccessibleName(QStringLiteral("성인"));
    if (content->mainCateName == QStringLiteral("성인")) {
        adultBox->checkBox()->setChecked(true);
        adultBox->checkBox()->setEnabled(false);
    } else {
        adultBox->checkBox()->setChecked(content->adult);
    }
    connect(adultBox, &CustomCheckBox::fireAdultCheckChanged, this, &UploadView::onAdultCheckChanged);
    contentListView->setIndexWidget(contentModel->index(row, 3), adultBox);
    // What the widgets show, readable by screen readers in the cells below.
    contentrow::mirrorWidgetsIntoCells(contentListView, contentModel->index(row, 0));

    if (wasEmpty) {
        QTimer::singleShot(0, this, [this] {
            if (contentModel->rowCount() > 0)
                contentListView->setCurrentIndex(contentModel->index(0, 0));
        });
    }
}

// ---- row widgets ----

void UploadView::onCategoryChanged(QStandardItem *item, CategoryType cateType, QString cateName,
                                   QString cateCode)
{
    if (!item)
        return;
    const QSharedPointer<CONTENT_DATA> content = contentFromVariant(item->data(ContentDataRole));
    if (!content)
        return;
    // A sub category changes nothing else in the row, so this branch ends here.
    if (cateType == SubCategory) {
        content->subCateName = cateName;
        content->subCateCode = cateCode;
        return;
    }
    content->mainCateName = cateName;
    content->mainCateCode = cateCode;
    const int row = item->row();
    // The old sub categories belong to the former main category, so the list is loaded again
    // without a preselected name. If the box reports a change while loading, it comes back to this
    // slot as SubCategory.
    if (auto *subBox = qobject_cast<CategoryComboBox *>(contentListView->indexWidget(contentModel->index(row, 2))))
        subBox->reloadSubCategories(cateName, QString());
    if (auto *adultBox = qobject_cast<CustomCheckBox *>(contentListView->indexWidget(contentModel->index(row, 3)))) {
        // Entering the adult category ticks and locks the box. Leaving it unlocks the box but
        // keeps the tick, which the user can then clear.
        if (cateName == QStringLiteral("성인")) {
            adultBox->checkBox()->setChecked(true);
            adultBox->checkBox()->setEnabled(false);
        } else {
            adultBox->checkBox()->setEnabled(true);
        }
    }
    // The editor shows the current row alone, so it is told just when the changed content is that
    // one; the ids are compared.
    const QModelIndex current = contentListView->currentIndex();
    if (current.isValid()) {
        const QSharedPointer<CONTENT_DATA> shown = contentAt(current.row());
        if (shown && shown->id == content->id)
            contentSetDataBody->onCategoryChanged();
    }
}

void UploadView::onAdultCheckChanged(QStandardItem *item, bool checked)
{
    if (!item)
        return;
    if (const QSharedPointer<CONTENT_DATA> content = contentFromVariant(item->data(ContentDataRole)))
        content->adult = checked;
}

void UploadView::onContentSaved(QStandardItem *item)
{
    if (!item)
        return;
    const QSharedPointer<CONTENT_DATA> content = contentFromVariant(item->data(ContentDataRole));
    if (!content)
        return;
    // The list shows the simplified title; the title in the content stays as the editor saved it.
    if (ContentTitleView *title = titleViewAt(item->row()))
        title->setTitle(content->title.simplified());
}

// ---- current row and file list ----

void UploadView::showFileList(const QList<QSharedPointer<FILE_DATA>> &files)
{
    fileModel->showFiles(files);
}

void UploadView::onContentListCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // onContentListSelectDelete sets this flag while it moves the selection, because it calls this
    // slot itself afterwards.
    if (ignoreRowChange)
        return;
    if (contentModel->rowCount() == 0) {
        contentSetDataBody->setItem(nullptr);
        return;
    }
    // The editor still holds the previous row's input, which would be lost if the new item were
    // set first. Without a previous row there is nothing to save.
    if (previous.isValid()) {
        // The save waits for the editor page; a row chosen meanwhile has been
        // shown already and stays shown.
        const QPersistentModelIndex chosen(current);
        contentSetDataBody->onContentEditorSave();
        // chosen is a persistent index, so it follows its row if others are removed during the
        // save. A difference means that a nested call of this slot has already shown a newer
        // choice.
        if (chosen != contentListView->currentIndex())
            return;
    }
    QStandardItem *item = contentModel->item(current.row(), 0);
    if (!current.isValid() || !item)
        return;
    if (const QSharedPointer<CONTENT_DATA> content = contentFromVariant(item->data(ContentDataRole))) {
        showFileList(content->files);
        contentSetDataBody->setItem(item);
    }
}

void UploadView::onFileItemDelete(QStandardItem *item)
{
    const QModelIndex current = contentListView->currentIndex();
    if (!current.isValid() || fileModel->model()->rowCount() == 0)
        return;
    // While a row switch's save waits for the editor page, the current row
    // is the new one but the list still shows the old row's files: a file
    // that is not the current item's own is left alone.
    const QSharedPointer<CONTENT_DATA> content = contentAt(current.row());
    // File items keep their FILE_DATA under the same role that content items use for CONTENT_DATA.
    const QSharedPointer<FILE_DATA> file =
        item ? fileFromVariant(item->data(ContentDataRole)) : QSharedPointer<FILE_DATA>();
    // contains() compares the shared pointers, so the file has to be the very object in this
    // content; an equal name is not enough.
    if (!content || !file || !content->files.contains(file))
        return;
    // An item never loses its last file: the whole item goes.
    if (fileModel->model()->rowCount() == 1) {
        removeContentRow(current.row());
        return;
    }
    // The content is passed along so that its own list of files can change together with the view.
    fileModel->removeFile(item, *content);
}

// Empties the file list and the editor together, so that neither goes on showing a row that is
// removed.
void UploadView::forgetCurrent()
{
    showFileList({});
    contentSetDataBody->setItem(nullptr);
}

// ---- registration run ----

void UploadView::onRegisterContent()
{
    // The editor's save below waits for the page: a second press meanwhile
    // must not start a second run.
    if (runStarted)
        return;
    if (contentModel->rowCount() == 0) {
        showAlert(QStringLiteral("등록된 컨텐츠가 없습니다."));
        return;
    }
    // Set before the save, which can let a second press in. The view as a whole is disabled only
    // after the save has returned.
    runStarted = true;
    registerContentButton->setEnabled(false);
    contentSetDataBody->onContentEditorSave();
    setEnabled(false);
    showBusy();
    // The first content goes out at once and the timer spaces the rest. With three that are
    // accepted, the second goes at the first tick, the third at the second, and the third tick
    // finds nothing and ends the run. If this first call sends nothing, the run ends without the
    // completion message.
    if (registerNext()) {
        registerTimer.start();
        return;
    }
    endRun();
}

void UploadView::onNextRegisterContent()
{
    // A tick while a step's request is still waiting does nothing.
    if (stepRunning)
        return;
    if (registerNext())
        return;
    // Stopped before the alert opens: the alert waits for the user, and further ticks would
    // meanwhile call registerNext again.
    registerTimer.stop();
    endRun();
    showAlert(QStringLiteral("컨텐츠 등록이 완료되었습니다."));
}

void UploadView::showBusy()
{
    // Next to the register button, at its left.
    const QPoint buttonTopLeft = registerContentButton->mapToGlobal(QPoint(0, 0));
    // With the 104 x 30 button and the 16 x 16 label this is 24 pixels left of the button's edge
    // and (30 - 16) / 2 = 7 below its top.
    busyLabel->move(buttonTopLeft.x() - busyLabel->width() - 8,
                    buttonTopLeft.y() + (registerContentButton->height() - busyLabel->height()) / 2);
    busyLabel->show();
    busyMovie->start();
}

void UploadView::endRun()
{
    busyMovie->stop();
    busyLabel->hide();
    setEnabled(true);
    // The button was disabled on its own as well, so enabling the view does not bring it back.
    // runStarted falls last, when the form is usable again.
    registerContentButton->setEnabled(true);
    runStarted = false;
}

bool UploadView::registerNext()
{
    const int rows = contentModel->rowCount();
    if (rows == 0)
        return false;
    stepRunning = true;
    bool sent = false;
    for (int row = 0; row < rows && row < contentModel->rowCount(); ++row) {
        ContentTitleView *title = titleViewAt(row);
        if (!title || !title->isChecked())
            continue;
        const QSharedPointer<CONTENT_DATA> content = contentAt(row);
        if (!content)
            continue;
        if (!passesLocalChecks(*content)) {
            title->setChecked(false);
            break;
        }
        const QString bodyBefore = content->body;
        if (itemdefaults::BodyFooterOn.read())
            content->body += itemdefaults::BodyFooter.read();
        // What goes to the site is cleaned as a whole: the pieces joined here
        // (description, header, footer, pictures, the editor's HTML) came
        // from outside or through a page, and one could complete another.
        content->body = htmlsanitizer::clean(content->body);
        if (control()->registerContent(content)) {
            removeContentRow(row);
            sent = true;
            break;
        }
        // A refused item goes without the footer, so that registering it
        // again adds the footer once.
        content->body = bodyBefore;
        title->setChecked(false);
    }
    stepRunning = false;
    return sent;
}

void UploadView::removeContentRow(int row)
{
    // Noted before the removal, because the view may move its current index to a neighbour when
    // the row goes. If the current row was removed, both panes end up empty.
    const QModelIndex current = contentListView->currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    contentModel->removeRow(row);
    if (row == currentRow)
        forgetCurrent();
}

// Works as a switch: if at least one row is unticked, all become ticked; if all were ticked
// already, all are unticked. Of three rows with two ticked, the first press ticks the third and a
// second press clears the three.
void UploadView::onContentListAllSelect()
{
    const int rows = contentModel->rowCount();
    if (rows == 0)
        return;
    bool checkedAny = false;
    for (int row = 0; row < rows; ++row) {
        ContentTitleView *title = titleViewAt(row);
        if (title && !title->isChecked()) {
            title->setChecked(true);
            checkedAny = true;
        }
    }
    if (checkedAny)
        return;
    for (int row = 0; row < rows; ++row) {
        if (ContentTitleView *title = titleViewAt(row))
            title->setChecked(false);
    }
}

void UploadView::onContentListSelectDelete()
{
    if (contentModel->rowCount() == 0)
        return;
    if (!askConfirmation(QStringLiteral("선택된 목록을 삭제하시겠습니까?"), QStringLiteral("예"),
                         QStringLiteral("아니오")))
        return;

    const QModelIndex current = contentListView->currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    int i = 0;
    int removedBefore = 0;
    // After a removal the next row moves up to i, so i advances only past rows that stay. Adding
    // removedBefore gives the row's number before the deletion: with row 3 current and rows 1 and
    // 3 ticked, row 3 is met at i = 2, and 2 + 1 = 3.
    while (i < contentModel->rowCount()) {
        ContentTitleView *title = titleViewAt(i);
        if (!title || !title->isChecked()) {
            ++i;
            continue;
        }
        if (i + removedBefore == currentRow)
            forgetCurrent();
        // Comes after forgetCurrent, so the editor has let go of the item before it is destroyed.
        contentModel->removeRow(i);
        ++removedBefore;
    }
    if (contentModel->rowCount() == 0) {
        forgetCurrent();
        return;
    }
    const QModelIndex first = contentModel->index(0, 0);
    // setCurrentIndex reports a change just when the index differs, and row 0 may be current
    // already. The signal is therefore muted and the slot called directly, so that row 0 is shown
    // once in both cases. The invalid previous index makes the slot skip the save.
    ignoreRowChange = true;
    contentListView->setCurrentIndex(first);
    ignoreRowChange = false;
    onContentListCurrentRowChanged(first, QModelIndex());
}
