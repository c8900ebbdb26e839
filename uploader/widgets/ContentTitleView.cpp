#include "ContentTitleView.h"

#include "ElidedTitle.h"
#include "ui_ContentTitleView.h"

ContentTitleView::ContentTitleView(QWidget *parent) : QWidget(parent), ui(new Ui::ContentTitleView)
{
    ui->setupUi(this);
    connect(ui->contentCheckbox, &QCheckBox::stateChanged, this, &ContentTitleView::changed);
}

ContentTitleView::~ContentTitleView()
{
    delete ui;
}

void ContentTitleView::setTitle(const QString &text)
{
    title = text;
    showElidedTitle(ui->contentTitleLabel, title);
    emit changed();
}

bool ContentTitleView::isChecked() const
{
    return ui->contentCheckbox->checkState() == Qt::Checked;
}

void ContentTitleView::setChecked(bool checked)
{
    ui->contentCheckbox->setChecked(checked);
}

void ContentTitleView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showElidedTitle(ui->contentTitleLabel, title);
}
