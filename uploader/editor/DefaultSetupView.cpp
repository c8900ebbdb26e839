/*
 * Edits the stored defaults for items: category, adult mark, title parts, snapshot choices, and an
 * HTML header and footer held in two web editor pages. The constructor fills the plain fields from
 * itemdefaults, while the editors and their two check boxes are filled when fireVisible arrives.
 * Two save buttons write separate groups back, and the matching reset buttons change the widgets
 * without touching the store. Each editor has its own WebObject, which carries text to the page,
 * asks for the image dialog and reports when the page attaches.
 */
#include "DefaultSetupView.h"

#include "AccessibleText.h"
#include "EditorBridge.h"
#include "ImageUploadDialog.h"
#include "ItemDefaults.h"
#include "TextMarginDelegate.h"
#include "WebObject.h"
#include "ui_DefaultSetupView.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {
bool isAdultCategory(const QString &mainName)
{
    return mainName.contains(QStringLiteral("성인"));
}
} // namespace

DefaultSetupView::DefaultSetupView(QWidget *parent) : QWidget(parent), ui(new Ui::DefaultSetupView)
{
    ui->setupUi(this);
    // The title-item row is never shown: removing it deletes its label and picker.
    ui->titleFormLayout->removeRow(0);
    accessibletext::keepTextsAsAccessibleNames(this);
    ui->webEngineTopContentBodySetup->setAccessibleName(QStringLiteral("상단 설정 편집기"));
    ui->webEngineBottomContentBodySetup->setAccessibleName(QStringLiteral("하단 설정 편집기"));

    // This has to run before the connections below, because it makes the two web objects they use.
    // Filling the category box before its signal is connected also keeps onMainCategoryChanged()
    // from reloading the sub categories with an empty choice, which would drop the stored one.
    loadSettings();

    connect(this, &DefaultSetupView::fireVisible, this, &DefaultSetupView::onVisible);
    connect(ui->buttonContentDefaultSave, &QPushButton::clicked, this,
            &DefaultSetupView::onButtonContentDefaultSaveClicked);
    connect(ui->buttonContentCateAndTitleSave, &QPushButton::clicked, this,
            &DefaultSetupView::onButtonContentDefaultCateAndTitleSaveClicked);
    connect(ui->defaultMainCateComboBox, &QComboBox::currentTextChanged, this,
            &DefaultSetupView::onMainCategoryChanged);
    connect(ui->buttonContentCateAndTitleReset, &QPushButton::clicked, this,
            &DefaultSetupView::onButtonContentCateAndTitleReset);
    connect(ui->buttonContentDefaultReset, &QPushButton::clicked, this,
            &DefaultSetupView::onButtonContentDefaultReset);
    connect(headerWebObject, &WebObject::fireOpenImageUploadWindow, this,
            &DefaultSetupView::onOpenContentHeaderImageUpload);
    connect(footerWebObject, &WebObject::fireOpenImageUploadWindow, this,
            &DefaultSetupView::onOpenContentFooterImageUpload);
    connect(headerWebObject, &WebObject::firePageAttached, this,
            [this] { onEditorAttached(headerWebObject, itemdefaults::BodyHeader); });
    connect(footerWebObject, &WebObject::firePageAttached, this,
            [this] { onEditorAttached(footerWebObject, itemdefaults::BodyFooter); });
}

DefaultSetupView::~DefaultSetupView()
{
    delete ui;
}

void DefaultSetupView::loadSettings()
{
    // Made without a parent and kept for the whole run: the program makes one
    // default-settings page, which lives as long as the program does.
    headerWebObject = new WebObject;
    footerWebObject = new WebObject;
    editorbridge::attachEditor(ui->webEngineTopContentBodySetup, headerWebObject, this);
    editorbridge::attachEditor(ui->webEngineBottomContentBodySetup, footerWebObject, this);

    ui->defaultMainCateComboBox->view()->setItemDelegate(
        new TextMarginDelegate(ui->defaultMainCateComboBox, 15, 0));
    ui->defaultSubCateComboBox->view()->setItemDelegate(
        new TextMarginDelegate(ui->defaultSubCateComboBox, 15, 0));

    // Nothing stored selects the first category, not the new items' default.
    ui->defaultMainCateComboBox->reloadMainCategories(itemdefaults::MainCategory.stored());
    ui->defaultSubCateComboBox->reloadSubCategories(ui->defaultMainCateComboBox->currentText(),
                                                    itemdefaults::SubCategory.stored());

    ui->checkBoxDefaultAdult->setChecked(itemdefaults::Adult.read());
    ui->lineEditDefaultTitleHeader->setText(itemdefaults::TitleHeader.read().simplified());
    ui->lineEditDefaultTitleFooter->setText(itemdefaults::TitleFooter.read().simplified());
    ui->checkBoxPreSnapshot->setChecked(itemdefaults::SnapshotOnAdding.read());
    ui->spinBoxPreSnapshotCount->setValue(itemdefaults::SnapshotCount.read());

    // The lock is applied after the stored mark is read, so an adult category wins over a stored
    // false. It is called directly because the category signal is not connected yet.
    applyAdultLock(ui->defaultMainCateComboBox->currentText());

    ui->adultIconLabel->installEventFilter(this);
    ui->adultTextLabel->installEventFilter(this);
}

void DefaultSetupView::applyAdultLock(const QString &mainName)
{
    if (isAdultCategory(mainName)) {
        ui->checkBoxDefaultAdult->setChecked(true);
        ui->checkBoxDefaultAdult->setEnabled(false);
    } else {
        // Leaving an adult category only frees the box; the tick it forced stays until something
        // else clears it.
        ui->checkBoxDefaultAdult->setEnabled(true);
    }
}

void DefaultSetupView::onMainCategoryChanged(const QString &mainName)
{
    ui->defaultSubCateComboBox->reloadSubCategories(mainName, QString());
    applyAdultLock(mainName);
}

bool DefaultSetupView::eventFilter(QObject *watched, QEvent *event)
{
    // The icon and text labels act as part of the check box. The second press of a quick pair
    // arrives as a double click, so without that type one toggle would be lost. click() does
    // nothing on a disabled box, so the adult lock holds here too.
    if ((watched == ui->adultIconLabel || watched == ui->adultTextLabel)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        ui->checkBoxDefaultAdult->click();
    return QWidget::eventFilter(watched, event);
}

void DefaultSetupView::onVisible()
{
    ui->checkBoxTopContentBodySetup->setChecked(itemdefaults::BodyHeaderOn.read());
    ui->checkBoxBottomContentBodySetup->setChecked(itemdefaults::BodyFooterOn.read());
    // The editors are refilled a moment later, from what the store holds then.
    QPointer<DefaultSetupView> self(this);
    // This form of singleShot() has no context object, so the timer still fires after the view is
    // gone; the QPointer check keeps the view from being used then.
    QTimer::singleShot(refillDelayMs, [self] {
        if (self)
            self->refillEditor(self->footerWebObject, itemdefaults::BodyFooter);
    });
    QTimer::singleShot(refillDelayMs, [self] {
        if (self)
            self->refillEditor(self->headerWebObject, itemdefaults::BodyHeader);
    });
}

void DefaultSetupView::refillEditor(WebObject *object, const TextSetting &stored)
{
    // One flag serves both editors: from the first refill on, a page that attaches is sent its
    // stored text at once. Before that, onEditorAttached() leaves the filling to the timers
    // started by onVisible().
    refilled = true;
    object->replaceContent(stored.read());
}

void DefaultSetupView::onEditorAttached(WebObject *object, const TextSetting &stored)
{
    // A refill sent before this page took its channel object never reached
    // it; an empty editor saved later would wipe the stored HTML.
    if (refilled)
        object->replaceContent(stored.read());
}

void DefaultSetupView::onButtonContentDefaultCateAndTitleSaveClicked()
{
    itemdefaults::MainCategory.write(ui->defaultMainCateComboBox->currentText());
    itemdefaults::SubCategory.write(ui->defaultSubCateComboBox->currentText());
    itemdefaults::Adult.write(ui->checkBoxDefaultAdult->isChecked());
    // simplified() trims the ends and folds inner runs of white space, so a title part typed with
    // three spaces between two words is stored with one. loadSettings() does the same on reading.
    itemdefaults::TitleFooter.write(ui->lineEditDefaultTitleFooter->text().simplified());
    itemdefaults::TitleHeader.write(ui->lineEditDefaultTitleHeader->text().simplified());
    itemdefaults::SnapshotOnAdding.write(ui->checkBoxPreSnapshot->isChecked());
    itemdefaults::SnapshotCount.write(ui->spinBoxPreSnapshotCount->value());
}

void DefaultSetupView::onButtonContentDefaultSaveClicked()
{
    // The two switches are written at once, even if an editor then gives no answer. The pages
    // answer separately, so a new header can be stored while the old footer is kept.
    itemdefaults::BodyHeaderOn.write(ui->checkBoxTopContentBodySetup->isChecked());
    itemdefaults::BodyFooterOn.write(ui->checkBoxBottomContentBodySetup->isChecked());
    // Only an answer of a loaded editor page is stored: a page that had not
    // loaded, or that lacks getEditorData(), would otherwise wipe the stored
    // header or footer.
    editorbridge::readEditorHtml(ui->webEngineTopContentBodySetup, [](bool answered, QString html) {
        // An answer may be an empty string: a cleared editor is stored as such, unlike a missing
        // answer.
        if (answered)
            itemdefaults::BodyHeader.write(html);
        else
            qWarning() << "default settings: the header editor gave no answer; content_header kept";
    });
    editorbridge::readEditorHtml(ui->webEngineBottomContentBodySetup, [](bool answered, QString html) {
        if (answered)
            itemdefaults::BodyFooter.write(html);
        else
            qWarning() << "default settings: the footer editor gave no answer; content_footer kept";
    });
}

void DefaultSetupView::onButtonContentCateAndTitleReset()
{
    ui->defaultMainCateComboBox->reloadMainCategories(QString());
    ui->checkBoxDefaultAdult->setChecked(false);
    ui->lineEditDefaultTitleHeader->clear();
    ui->lineEditDefaultTitleFooter->clear();
    ui->spinBoxPreSnapshotCount->setValue(itemdefaults::SnapshotCount.fallback);
    ui->checkBoxPreSnapshot->setChecked(false);
}

void DefaultSetupView::onButtonContentDefaultReset()
{
    ui->checkBoxTopContentBodySetup->setChecked(false);
    ui->checkBoxBottomContentBodySetup->setChecked(false);
    // The empty text goes out through the objects' editorDataChanged signal, not through
    // replaceContent(). The stored HTML is left alone, so the next fireVisible sends it to the
    // editors again unless a save has replaced it.
    emit footerWebObject->editorDataChanged(QString());
    emit headerWebObject->editorDataChanged(QString());
}

void DefaultSetupView::insertUploadedImages(WebObject *object)
{
    ImageUploadDialog dialog;
    dialog.setSiteControl(siteControl);
    // A cancelled dialog or an empty result leaves the editor as it is. Several fragments are
    // joined with line breaks and go in as one insertion.
    if (dialog.exec() == QDialog::Accepted && !dialog.imageHtmlList.isEmpty())
        object->insertContent(dialog.imageHtmlList.join(QStringLiteral("<br>")));
}

void DefaultSetupView::onOpenContentHeaderImageUpload()
{
    insertUploadedImages(headerWebObject);
}

void DefaultSetupView::onOpenContentFooterImageUpload()
{
    insertUploadedImages(footerWebObject);
}
