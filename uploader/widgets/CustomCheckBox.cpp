/*
 * Wraps a check box so that its changes are reported with the row's item, including changes made
 * in code through checkBox().
 */
#include "CustomCheckBox.h"

#include "ui_CustomCheckBox.h"

CustomCheckBox::CustomCheckBox(QStandardItem *rowItem, QWidget *parent)
    : QWidget(parent), ui(new Ui::CustomCheckBox), item(rowItem)
{
    ui->setupUi(this);
    connect(ui->checkBox, &QCheckBox::stateChanged, this, &CustomCheckBox::onStateChanged);
}

CustomCheckBox::~CustomCheckBox()
{
    delete ui;
}

QCheckBox *CustomCheckBox::checkBox() const
{
    return ui->checkBox;
}

void CustomCheckBox::onStateChanged(int state)
{
    // A partially checked state matches neither branch and reports nothing.
    if (state == Qt::Checked)
        emit fireAdultCheckChanged(item, true);
    else if (state == Qt::Unchecked)
        emit fireAdultCheckChanged(item, false);
}
