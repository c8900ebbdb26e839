/*
 * Collects picture files as rows of a model shown as an icon list, then uploads them in list order
 * and closes. Chosen files and dropped files both pass through addImage(), which checks type and
 * size before it makes a row. The row keeps its path under PathRole, and the registration button
 * turns those paths into imageHtmlList through the site control. The order buttons follow the
 * current row and the row count.
 */
#include "ImageUploadDialog.h"

#include "AccessibleText.h"
#include "FileDialogPaths.h"
#include "FramelessWindows.h"
#include "IKxControl.h"
#include "ImageListView.h"
#include "SharedUtilities.h"
#include "VisibleFrameBorder.h"
#include "ui_ImageUploadDialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QWindow>
#include <QtDebug>

namespace {

// A picture the dialog may open: a regular file (a link counts as its
// target) whose suffix is exactly one of the picture types, in any letter
// case. Anything else, a FIFO above all, would block or mislead the reader.
bool isPictureFile(const QString &path)
{
    const QFileInfo info(path);
    static const QStringList types = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                                      QStringLiteral("png")};
    return info.isFile() && types.contains(info.suffix(), Qt::CaseInsensitive);
}

} // namespace

ImageUploadDialog::ImageUploadDialog(QWidget *parent) : QDialog(parent), form(new Ui::ImageUploadDialog)
{
    // The frameless registration at the first show needs a native window.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    createWinId();
    form->setupUi(this);
    setFixedSize(size());
    form->imageListUpButton->setEnabled(false);
    form->imageListDownButton->setEnabled(false);
    setAcceptDrops(true);

    listView = new ImageListView(form->imageListViewWidget);
    listView->setObjectName(QStringLiteral("imageListView"));
    listView->setAccessibleName(QStringLiteral("첨부할 이미지 목록"));
    listView->setSpacing(12);
    listView->setIconSize(QSize(172, 128));
    emptyLabel = new QLabel(QStringLiteral("마우스로 파일을 끌어 이미지를 추가할 수 있습니다."),
                            form->imageListViewWidget);
    emptyLabel->setObjectName(QStringLiteral("imageListEmptyLabel"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    // Drops over the hint reach the dialog, not the label.
    emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    form->listLayout->addWidget(listView, 0, 0);
    // Both widgets share one grid cell; the label was created after the list, so it lies on top of
    // it.
    form->listLayout->addWidget(emptyLabel, 0, 0, Qt::AlignCenter);
    model = new QStandardItemModel(this);
    listView->setModel(model);
    accessibletext::keepTextsAsAccessibleNames(this);

    connect(form->imageUploadAddButton, &QPushButton::clicked, this,
            &ImageUploadDialog::onImageAddButtonClicked);
    connect(form->imageUploadRegistrationButton, &QPushButton::clicked, this,
            &ImageUploadDialog::onImageRegistrationButtonClicked);
    connect(form->imageUploadCloseButton, &QPushButton::clicked, this,
            &ImageUploadDialog::onCloseButtonClicked);
    connect(form->imageUploadDelButton, &QPushButton::clicked, this, [this] {
        listView->removeCurrent();
        // The hint has to be shown again here once the last row has gone, since
        // hideHintWhenFilled() can only hide it.
        if (model->rowCount() == 0)
            emptyLabel->show();
    });
    connect(form->imageListUpButton, &QPushButton::clicked, listView, &ImageListView::moveUp);
    connect(form->imageListDownButton, &QPushButton::clicked, listView, &ImageListView::moveDown);
    connect(listView, &ImageListView::fireCurrentRowChanged, this,
            &ImageUploadDialog::onImageListCurrentRowChanged);
}

ImageUploadDialog::~ImageUploadDialog()
{
    delete form;
}

void ImageUploadDialog::setSiteControl(QSharedPointer<IKxControl> control)
{
    siteControl = std::move(control);
}

void ImageUploadDialog::addImage(const QString &path)
{
    const QFileInfo info(path);
    if (!isPictureFile(path)) {
        qInfo() << "image dialog: not a picture file, passed over:" << info.fileName();
        return;
    }
    // The limit is 0x500000 = 5,242,880 bytes: a file of exactly that size is accepted, one byte
    // more brings the alert and no row.
    if (info.size() > MaxImageBytes) {
        showAlert(QStringLiteral("파일: %1\n이미지 파일 용량이 5MB를 초과 하였습니다.").arg(info.fileName()));
        return;
    }
    auto *item = new QStandardItem;
    const QPixmap picture(path);
    // A picture that Qt cannot decode gets a row without an icon. The thumbnail fills 172 by 128
    // whatever the picture's proportions, to match the list's icon size.
    if (!picture.isNull())
        item->setIcon(QIcon(picture.scaled(172, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    // The row shows no text beside its icon, so the file name is given as accessible text for
    // screen readers.
    item->setData(QVariant(), Qt::DisplayRole);
    item->setData(path, PathRole);
    item->setData(info.fileName(), Qt::AccessibleTextRole);
    model->appendRow(item);
    // Appending need not change the current row, yet it can change which moves are possible: with
    // row 0 current, a second row makes the down button usable.
    onImageListCurrentRowChanged(listView->currentIndex().isValid() ? listView->currentIndex().row() : -1);
}

void ImageUploadDialog::hideHintWhenFilled()
{
    if (!emptyLabel->isHidden() && model->rowCount() > 0)
        emptyLabel->hide();
}

void ImageUploadDialog::onImageAddButtonClicked()
{
    QSettings settings;
    // The remembered folder comes first, then the download folder; value(0) gives an empty string
    // when the system names none.
    const QString folder =
        settings
            .value(QStringLiteral("image_path"),
                   QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0))
            .toString();
    QFileDialog dialog(nullptr, QStringLiteral("이미지 파일을 선택해주세요"), folder,
                       QStringLiteral("이미지 파일(*.jpg *.jpeg *.gif *.png)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList paths = withoutEnclosingFirst(dialog.selectedFiles());
        for (const QString &path : qAsConst(paths))
            addImage(path);
        if (!paths.isEmpty())
            settings.setValue(QStringLiteral("image_path"), QFileInfo(paths.last()).absolutePath());
    }
    hideHintWhenFilled();
}

void ImageUploadDialog::onImageRegistrationButtonClicked()
{
    // The uploads wait in nested event loops: a second press meanwhile
    // would upload every picture again.
    if (uploading)
        return;
    uploading = true;
    QStringList paths;
    // The paths are copied first, so the upload loop does not walk the model while event loops run
    // and rows could move.
    for (int row = 0; row < model->rowCount(); ++row)
        paths << model->item(row)->data(PathRole).toString();
    // One entry is appended per path, an empty string when there is no site control, so the
    // fragments keep the list order.
    for (const QString &path : qAsConst(paths))
        imageHtmlList.append(siteControl ? siteControl->uploadImage(path) : QString());
    model->removeRows(0, model->rowCount());
    uploading = false;
    accept();
}

void ImageUploadDialog::onCloseButtonClicked()
{
    reject();
}

void ImageUploadDialog::onImageListCurrentRowChanged(int row)
{
    const int rows = model->rowCount();
    // A row of -1 disables both buttons. With three rows, row 0 allows only down, row 1 both and
    // row 2 only up.
    form->imageListUpButton->setEnabled(row > 0 && rows >= 2);
    form->imageListDownButton->setEnabled(row >= 0 && row < rows - 1 && rows >= 2);
}

void ImageUploadDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Registration and margins are done once, at the first show; later shows stop here. The
    // constructor's createWinId() call is what gives windowHandle() a window by then.
    if (frameless)
        return;
    frameless = true;
    if (QWindow *window = windowHandle())
        FramelessWindowsManager::addWindow(window);
    setVisibleFrameBorderMargins(this);
}

void ImageUploadDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    followWindowStateMargins(this, event);
}

void ImageUploadDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    paintVisibleFrameBorder(this, dialogFrameBorderColor(this));
}

void ImageUploadDialog::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the presence of URLs is checked here; dropEvent() leaves out those that are not local
    // files, and addImage() checks the type and size of the rest.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ImageUploadDialog::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            addImage(url.toLocalFile());
    }
    hideHintWhenFilled();
}
