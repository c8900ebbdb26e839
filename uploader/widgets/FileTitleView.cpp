/*
 * Keeps the full title beside the label, so each resize can shorten it afresh from the whole text,
 * and passes a button press on together with the row's item.
 */
#include "FileTitleView.h"

#include "ElidedTitle.h"
#include "ui_FileTitleView.h"

FileTitleView::FileTitleView(QStandardItem *rowItem, QWidget *parent)
    : QWidget(parent), ui(new Ui::FileTitleView), item(rowItem)
{
    ui->setupUi(this);
    connect(ui->fileRemoveButton, &QPushButton::clicked, this, &FileTitleView::onButtonClicked);
}

FileTitleView::~FileTitleView()
{
    delete ui;
}

void FileTitleView::setTitle(const QString &text)
{
    title = text;
    showElidedTitle(ui->fileTitleLabel, title);
}

void FileTitleView::onButtonClicked()
{
    emit fireFileDeleteButtonClicked(item);
}

void FileTitleView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Text that was cut reappears when the widget grows.
    showElidedTitle(ui->fileTitleLabel, title);
}
