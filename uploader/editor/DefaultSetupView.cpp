#include "DefaultSetupView.h"

#include "AccessibleText.h"
#include "EditorBridge.h"
#include "ImageUploadDialog.h"
#include "TextMarginDelegate.h"
#include "WebObject.h"
#include "ui_DefaultSetupView.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QSettings>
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
            [this] { onEditorAttached(headerWebObject, QStringLiteral("content_header")); });
    connect(footerWebObject, &WebObject::firePageAttached, this,
            [this] { onEditorAttached(footerWebObject, QStringLiteral("content_footer")); });
}

DefaultSetupView::~DefaultSetupView()
{
    delete ui;
}

void DefaultSetupView::loadSettings()
{
    QSettings settings;

    // The bridge objects live as long as the program, like the page.
    headerWebObject = new WebObject;
    footerWebObject = new WebObject;
    editorbridge::attachEditor(ui->webEngineTopContentBodySetup, headerWebObject, this);
    editorbridge::attachEditor(ui->webEngineBottomContentBodySetup, footerWebObject, this);

    ui->defaultMainCateComboBox->view()->setItemDelegate(
        new TextMarginDelegate(ui->defaultMainCateComboBox, 15, 0));
    ui->defaultSubCateComboBox->view()->setItemDelegate(
        new TextMarginDelegate(ui->defaultSubCateComboBox, 15, 0));

    ui->defaultMainCateComboBox->reloadMainCategories(settings.value("main_cate").toString());
    ui->defaultSubCateComboBox->reloadSubCategories(ui->defaultMainCateComboBox->currentText(),
                                                    settings.value("sub_cate").toString());

    ui->checkBoxDefaultAdult->setChecked(settings.value("is_adult", false).toBool());
    ui->lineEditDefaultTitleHeader->setText(settings.value("title_header").toString().simplified());
    ui->lineEditDefaultTitleFooter->setText(settings.value("title_footer").toString().simplified());
    ui->checkBoxPreSnapshot->setChecked(settings.value("snap_check", false).toBool());
    ui->spinBoxPreSnapshotCount->setValue(settings.value("snap_pre_count", 3).toInt());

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
    if ((watched == ui->adultIconLabel || watched == ui->adultTextLabel)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        ui->checkBoxDefaultAdult->click();
    return QWidget::eventFilter(watched, event);
}

void DefaultSetupView::onVisible()
{
    QSettings settings;
    ui->checkBoxTopContentBodySetup->setChecked(settings.value("content_header_check", false).toBool());
    ui->checkBoxBottomContentBodySetup->setChecked(settings.value("content_footer_check", false).toBool());
    // The editors are refilled a moment later, from what the store holds then.
    QPointer<DefaultSetupView> self(this);
    QTimer::singleShot(refillDelayMs, [self] {
        if (self)
            self->refillEditor(self->footerWebObject, QStringLiteral("content_footer"));
    });
    QTimer::singleShot(refillDelayMs, [self] {
        if (self)
            self->refillEditor(self->headerWebObject, QStringLiteral("content_header"));
    });
}

void DefaultSetupView::refillEditor(WebObject *object, const QString &key)
{
    refilled = true;
    object->replaceContent(QSettings().value(key).toString());
}

void DefaultSetupView::onEditorAttached(WebObject *object, const QString &key)
{
    // A refill sent before this page took its channel object never reached
    // it; an empty editor saved later would wipe the stored HTML.
    if (refilled)
        object->replaceContent(QSettings().value(key).toString());
}

void DefaultSetupView::onButtonContentDefaultCateAndTitleSaveClicked()
{
    QSettings settings;
    settings.setValue("main_cate", ui->defaultMainCateComboBox->currentText());
    settings.setValue("sub_cate", ui->defaultSubCateComboBox->currentText());
    settings.setValue("is_adult", ui->checkBoxDefaultAdult->isChecked());
    settings.setValue("title_footer", ui->lineEditDefaultTitleFooter->text().simplified());
    settings.setValue("title_header", ui->lineEditDefaultTitleHeader->text().simplified());
    settings.setValue("snap_check", ui->checkBoxPreSnapshot->isChecked());
    settings.setValue("snap_pre_count", ui->spinBoxPreSnapshotCount->value());
}

void DefaultSetupView::onButtonContentDefaultSaveClicked()
{
    QSettings settings;
    settings.setValue("content_header_check", ui->checkBoxTopContentBodySetup->isChecked());
    settings.setValue("content_footer_check", ui->checkBoxBottomContentBodySetup->isChecked());
    // Only an answer of a loaded editor page is stored: a page that had not
    // loaded, or that lacks getEditorData(), would otherwise wipe the stored
    // header or footer.
    editorbridge::readEditorHtml(ui->webEngineTopContentBodySetup, [](bool answered, QString html) {
        if (answered)
            QSettings().setValue("content_header", html);
        else
            qWarning() << "default settings: the header editor gave no answer; content_header kept";
    });
    editorbridge::readEditorHtml(ui->webEngineBottomContentBodySetup, [](bool answered, QString html) {
        if (answered)
            QSettings().setValue("content_footer", html);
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
    ui->spinBoxPreSnapshotCount->setValue(3);
    ui->checkBoxPreSnapshot->setChecked(false);
}

void DefaultSetupView::onButtonContentDefaultReset()
{
    ui->checkBoxTopContentBodySetup->setChecked(false);
    ui->checkBoxBottomContentBodySetup->setChecked(false);
    emit footerWebObject->editorDataChanged(QString());
    emit headerWebObject->editorDataChanged(QString());
}

void DefaultSetupView::insertUploadedImages(WebObject *object)
{
    ImageUploadDialog dialog;
    if (siteControl)
        dialog.setSiteControl(siteControl);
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
