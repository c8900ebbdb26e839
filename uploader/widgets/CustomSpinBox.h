#pragma once
// A counter from 1 to 10 with minus and plus buttons.

#include <QFrame>

namespace Ui {
class CustomSpinBox;
}

class CustomSpinBox : public QFrame {
    Q_OBJECT
public:
    explicit CustomSpinBox(QWidget *parent = nullptr);
    ~CustomSpinBox() override;

    int value() const { return current; }
    // A value outside the bounds keeps the current one, which is still
    // shown and reported; the current value itself reports nothing.
    void setValue(int value);

signals:
    void fireValuChange(int value);

public slots:
    void onPlusClicked();
    void onMinusClicked();

private:
    Ui::CustomSpinBox *ui;
    int current = 1;
    const int minimum = 1;
    const int maximum = 10;
};
