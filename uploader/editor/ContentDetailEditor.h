#pragma once
// The upload view's panel for the item of the current content row: its
// title in a line edit and its description in the site's editor page. A
// save checks both and writes them into the item's record; the panel also
// runs the frame extraction and the image attachment for the item.

#include <QFrame>
#include <QSharedPointer>
#include <QString>

class IKxControl;
class QAbstractItemModel;
class QStandardItem;
class WebObject;
struct CONTENT_DATA;

namespace Ui {
class ContentDetailEditor;
}

class ContentDetailEditor : public QFrame {
    Q_OBJECT
public:
    explicit ContentDetailEditor(QWidget *parent = nullptr);
    ~ContentDetailEditor() override;

    // Shows the item (its record's title and body) and enables the panel;
    // null clears and disables it.
    void setItem(QStandardItem *item);
    QStandardItem *currentItem() const { return item; }

    // Forget the shown item as soon as its row is about to leave `model`,
    // so that nothing is saved into a row being removed. Call before the
    // content list view gets the model: the view's selection model then
    // reports the new current row after the editor has let go.
    void watchModel(QAbstractItemModel *model);

    // How long a save waits for the editor page's answer (10 000 ms).
    void setSaveAnswerTimeout(int milliseconds) { saveAnswerTimeoutMs = milliseconds; }
    // True while a save waits for the page.
    bool isSaving() const { return !pendingSave.isNull(); }
    // The site control through which the dialogs upload; the shared Tarvex
    // control when none was set.
    void setSiteControl(QSharedPointer<IKxControl> control) { siteControl = control; }

    WebObject *editorObject() const { return webObject; }

signals:
    void fireContentDetailEditorSave(QStandardItem *item);

public slots:
    // Checks the title field and `infoText` and saves them into the shown item.
    void onContentEditorSave(QString infoText);
    // Reads the editor page's HTML, waiting for it in a local event loop,
    // then checks and saves as above. Asked while another save waits, it
    // first waits for that one's answer and stores it.
    void onContentEditorSave();
    void onPosterSearchButtonClicked();
    void onTitleColorPickerDataChanged();
    void onOpenImageUploadWindow();
    void onCategoryChanged();

private:
    struct PendingSave;

    void initEditor();
    void onExtractSnapshot();
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    // Checks and stores into `record`; true when saved.
    bool checkAndStore(const QSharedPointer<CONTENT_DATA> &record, const QString &titleText,
                       const QString &infoText);
    // Checks and stores a save whose wait is over, once.
    void finishSave(const QSharedPointer<PendingSave> &save);

    Ui::ContentDetailEditor *ui;
    QStandardItem *item = nullptr;
    WebObject *webObject = nullptr;
    QSharedPointer<IKxControl> siteControl;
    int saveAnswerTimeoutMs = 10000;
    // The save waiting for the page's answer, if any.
    QSharedPointer<PendingSave> pendingSave;
};
