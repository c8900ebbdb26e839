#include "ContentDetailEditor.h"

#include "AccessibleText.h"
#include "ContentChecks.h"
#include "ContentData.h"
#include "EditorBridge.h"
#include "ExtractSnapshotDialog.h"
#include "ImageUploadDialog.h"
#include "SharedUtilities.h"
#include "WebObject.h"
#include "ui_ContentDetailEditor.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QEventLoop>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSettings>
#include <QStandardItem>
#include <QTimer>

namespace {

QSharedPointer<CONTENT_DATA> recordOf(QStandardItem *item)
{
    return item ? contentFromVariant(item->data(ContentDataRole)) : QSharedPointer<CONTENT_DATA>();
}

// The row item of a save in progress: still there, or gone with its row.
class HeldItem {
public:
    explicit HeldItem(QStandardItem *item)
        : item(item), index(item && item->model() ? QPersistentModelIndex(item->index())
                                                  : QPersistentModelIndex()),
          inModel(item && item->model())
    {
    }
    QStandardItem *get() const { return !inModel || index.isValid() ? item : nullptr; }

private:
    QStandardItem *item;
    QPersistentModelIndex index;
    bool inModel;
};

} // namespace

ContentDetailEditor::ContentDetailEditor(QWidget *parent)
    : QFrame(parent), ui(new Ui::ContentDetailEditor)
{
    ui->setupUi(this);
    // The title-item row is never shown: removing it deletes its label and picker.
    ui->formLayout_3->removeRow(1);
    accessibletext::keepTextsAsAccessibleNames(this);
    setEnabled(false);

    initEditor();

    connect(ui->extractSnapshotButton, &QPushButton::clicked, this, &ContentDetailEditor::onExtractSnapshot);
    connect(ui->contentEditSaveButton, &QPushButton::clicked, this,
            QOverload<>::of(&ContentDetailEditor::onContentEditorSave));
    connect(webObject, &WebObject::fireOpenImageUploadWindow, this,
            &ContentDetailEditor::onOpenImageUploadWindow);
    // An item shown before the page took its channel object never reached
    // the page: show it again.
    connect(webObject, &WebObject::firePageAttached, this, [this] {
        if (const QSharedPointer<CONTENT_DATA> record = recordOf(item))
            webObject->replaceContent(record->body);
    });
}

ContentDetailEditor::~ContentDetailEditor()
{
    QSettings().setValue("snap_count", ui->extractSnapshotCountSpinBox->value());
    delete ui;
}

void ContentDetailEditor::initEditor()
{
    QSettings settings;
    // Made without a parent and kept for the whole run: the program makes one
    // detail editor, which lives as long as the program does.
    webObject = new WebObject;
    editorbridge::attachEditor(ui->contentEditor, webObject, this);
    ui->extractSnapshotCountSpinBox->setValue(settings.value("snap_count", 3).toInt());
}

void ContentDetailEditor::setItem(QStandardItem *newItem)
{
    item = newItem;
    const QSharedPointer<CONTENT_DATA> record = recordOf(item);
    ui->contentTitleEdit->setText(record ? record->title : QString());
    webObject->replaceContent(record ? record->body : QString());
    setEnabled(item != nullptr);
}

void ContentDetailEditor::watchModel(QAbstractItemModel *model)
{
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &ContentDetailEditor::onRowsAboutToBeRemoved);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { setItem(nullptr); });
}

void ContentDetailEditor::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (!item || !item->model())
        return;
    const QModelIndex shown = item->index();
    if (shown.parent() == parent && shown.row() >= first && shown.row() <= last)
        setItem(nullptr);
}

// One save from the question to the page until its answer is stored.
struct ContentDetailEditor::PendingSave {
    explicit PendingSave(QStandardItem *item) : held(item) {}

    // Ends every wait for this answer: the save's own and those of saves
    // asked meanwhile.
    void end()
    {
        if (ended)
            return;
        ended = true;
        loop.quit();
        for (QEventLoop *waiter : qAsConst(waiters))
            waiter->quit();
    }

    HeldItem held;
    QSharedPointer<CONTENT_DATA> record;
    QString titleText;
    QEventLoop loop;
    QList<QEventLoop *> waiters;
    bool ended = false;
    bool answered = false;
    bool finished = false;
    QString html;
};

void ContentDetailEditor::onContentEditorSave()
{
    if (!item)
        return;
    QPointer<ContentDetailEditor> self(this);
    if (const QSharedPointer<PendingSave> earlier = pendingSave) {
        // This call runs inside the earlier save's wait (the register button
        // pressed after the save button, say), so that save cannot go on
        // before this one returns: wait for its answer and store it here,
        // then save what the panel shows now.
        if (!earlier->ended) {
            QEventLoop waiter;
            earlier->waiters << &waiter;
            waiter.exec();
            earlier->waiters.removeOne(&waiter);
        }
        if (!self)
            return;
        finishSave(earlier);
        if (!self || !item)
            return;
    }
    // The save belongs to the item open now and to the title typed now,
    // whatever the panel shows when the page answers.
    auto save = QSharedPointer<PendingSave>::create(item);
    save->record = recordOf(item);
    save->titleText = ui->contentTitleEdit->text();

    QWeakPointer<PendingSave> waiting = save;
    editorbridge::readEditorHtml(ui->contentEditor, [waiting](bool, QString html) {
        // An answer after the wait gave up finds nobody waiting.
        QSharedPointer<PendingSave> s = waiting.toStrongRef();
        if (s && !s->ended) {
            s->answered = true;
            s->html = html;
            s->end();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &limit, [waiting] {
        if (QSharedPointer<PendingSave> s = waiting.toStrongRef())
            s->end();
    });
    limit.start(saveAnswerTimeoutMs);
    pendingSave = save;
    save->loop.exec();
    if (!self)
        return; // the panel went while the page was asked
    finishSave(save);
}

void ContentDetailEditor::finishSave(const QSharedPointer<PendingSave> &save)
{
    if (save->finished)
        return; // stored by a save asked while it waited
    save->finished = true;
    if (pendingSave == save)
        pendingSave.reset();

    if (!save->answered) {
        qWarning() << "content editor: the editor page did not answer within" << saveAnswerTimeoutMs << "ms";
        showAlert(QStringLiteral("편집기에서 내용을 읽지 못해 저장하지 못했습니다. 다시 저장해 주세요."));
        return;
    }
    QStandardItem *savedItem = save->held.get();
    if (!savedItem || !save->record) {
        qInfo() << "content editor: the item left the list while its save waited; nothing stored";
        return;
    }
    if (checkAndStore(save->record, save->titleText, save->html))
        emit fireContentDetailEditorSave(savedItem);
}

void ContentDetailEditor::onContentEditorSave(QString infoText)
{
    const QSharedPointer<CONTENT_DATA> record = recordOf(item);
    if (!item || !record)
        return;
    QStandardItem *savedItem = item;
    if (checkAndStore(record, ui->contentTitleEdit->text(), infoText))
        emit fireContentDetailEditorSave(savedItem);
}

bool ContentDetailEditor::checkAndStore(const QSharedPointer<CONTENT_DATA> &record,
                                        const QString &titleText, const QString &infoText)
{
    const QString title = titleText.simplified();
    const QString failure = contentchecks::firstFailure(title, infoText);
    if (!failure.isEmpty()) {
        showAlert(failure);
        return false;
    }
    record->title = title;
    record->body = infoText;
    return true;
}

void ContentDetailEditor::onExtractSnapshot()
{
    const QSharedPointer<CONTENT_DATA> record = recordOf(item);
    if (!record)
        return;
    if (record->mainCateName.contains(QStringLiteral("성인"))) {
        showAlert(QStringLiteral("성인 카테고리는 이미지 추출이 허용되지 않습니다."));
        return;
    }
    ExtractSnapshotDialog dialog(record, ui->extractSnapshotCountSpinBox->value(), nullptr);
    dialog.setSiteControl(siteControl);
    dialog.exec();
    if (!dialog.htmlList.isEmpty())
        webObject->insertContent(dialog.htmlList.join(QStringLiteral("<br>")));
}

void ContentDetailEditor::onOpenImageUploadWindow()
{
    ImageUploadDialog dialog;
    dialog.setSiteControl(siteControl);
    if (dialog.exec() == QDialog::Accepted && !dialog.imageHtmlList.isEmpty())
        webObject->insertContent(dialog.imageHtmlList.join(QStringLiteral("<br>")));
}

void ContentDetailEditor::onPosterSearchButtonClicked() {}

void ContentDetailEditor::onTitleColorPickerDataChanged() {}

void ContentDetailEditor::onCategoryChanged() {}
