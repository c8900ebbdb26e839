#pragma once
// The modal dialog in which the seller gathers pictures for a description,
// puts them in order and uploads them all through the site control. The
// HTML fragments the uploads return are kept in imageHtmlList, in the order
// shown, for the opener.

#include <QDialog>
#include <QSharedPointer>
#include <QStringList>

class IKxControl;
class ImageListView;
class QLabel;
class QStandardItemModel;

namespace Ui {
class ImageUploadDialog;
}

class ImageUploadDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageUploadDialog(QWidget *parent = nullptr);
    ~ImageUploadDialog() override;

    // Checks the size and appends one row.
    void addImage(const QString &path);
    // The site control that uploads the pictures, given by the opener; with
    // none, nothing is uploaded and every picture gives an empty fragment.
    void setSiteControl(QSharedPointer<IKxControl> control);

    // The largest picture file accepted, in bytes.
    static constexpr qint64 MaxImageBytes = 0x500000;
    // Model role of a row's file path.
    static constexpr int PathRole = Qt::UserRole + 2;

    // Result: one fragment per uploaded picture, in list order; read after
    // exec() returned QDialog::Accepted.
    QStringList imageHtmlList;

public slots:
    void onImageAddButtonClicked();
    void onImageRegistrationButtonClicked();
    void onCloseButtonClicked();
    void onImageListCurrentRowChanged(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void hideHintWhenFilled();

    Ui::ImageUploadDialog *form;
    bool frameless = false;
    ImageListView *listView = nullptr;
    QStandardItemModel *model = nullptr;
    QLabel *emptyLabel = nullptr;
    QSharedPointer<IKxControl> siteControl;
    bool uploading = false;
};
