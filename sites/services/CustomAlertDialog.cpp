#include "CustomAlertDialog.h"

#include "FramelessWindows.h"
#include "ui_CustomAlertDialog.h"

#include <QKeyEvent>
#include <QWindow>
#include <QtDebug>

CustomAlertDialog::CustomAlertDialog(QWidget *parent) : QDialog(parent), ui(new Ui::CustomAlertDialog)
{
    // The frameless registration at the first show needs a native window.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    createWinId();
    ui->setupUi(this);
    connect(ui->positiveButton, &QPushButton::clicked, this, &QDialog::accept, Qt::DirectConnection);
    connect(ui->negativeButton, &QPushButton::clicked, this, &QDialog::reject, Qt::DirectConnection);
}

CustomAlertDialog::~CustomAlertDialog()
{
    delete ui;
}

void CustomAlertDialog::setMessage(const QString &text)
{
    ui->alertLabel->setText(text);
}

void CustomAlertDialog::setPositiveText(const QString &text)
{
    ui->positiveButton->setText(text);
}

void CustomAlertDialog::setNegativeText(const QString &text)
{
    ui->negativeButton->setText(text);
}

void CustomAlertDialog::hideNegativeButton()
{
    ui->negativeButton->hide();
}

void CustomAlertDialog::keyPressEvent(QKeyEvent *event)
{
    // The message must be answered with a button: Escape and Return do nothing.
    // The buttons are not auto-default (see the form), so a Return on a
    // focused button arrives here as well instead of clicking it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return)
        return;
    QDialog::keyPressEvent(event);
}

void CustomAlertDialog::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    paintVisibleFrameBorder(this, dialogFrameBorderColor(this));
}

void CustomAlertDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    if (QWindow *window = windowHandle())
        FramelessWindowsManager::addWindow(window);
    else
        qWarning() << "CustomAlertDialog: no native window at the first show; not frameless";
    setVisibleFrameBorderMargins(this);
}

void CustomAlertDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    followWindowStateMargins(this, event);
}
