/*
 * Keeps a bounded counter and its label in step; both buttons go through setValue, which updates
 * the label and emits the signal.
 */
#include "CustomSpinBox.h"

#include "ui_CustomSpinBox.h"

CustomSpinBox::CustomSpinBox(QWidget *parent) : QFrame(parent), ui(new Ui::CustomSpinBox)
{
    ui->setupUi(this);
    connect(ui->plushButton, &QPushButton::clicked, this, &CustomSpinBox::onPlusClicked);
    connect(ui->minusButton, &QPushButton::clicked, this, &CustomSpinBox::onMinusClicked);
    // setValue(1) would return early at the start, so the label gets its first text here.
    ui->numberLabel->setText(QString::number(current));
}

CustomSpinBox::~CustomSpinBox()
{
    delete ui;
}

void CustomSpinBox::setValue(int value)
{
    if (value == current)
        return;
    if (value >= minimum && value <= maximum)
        current = value;
    ui->numberLabel->setText(QString::number(current));
    emit fireValuChange(current);
}

// At 10 a click does nothing, whereas setValue(11) would report 10 again.
void CustomSpinBox::onPlusClicked()
{
    if (current < maximum)
        setValue(current + 1);
}

void CustomSpinBox::onMinusClicked()
{
    if (current > minimum)
        setValue(current - 1);
}
