#pragma once
// The uploader's message box: a small frameless modal dialog with a coloured
// bar on its left, one centred message line, a positive ("확인") and a
// negative ("취소") button. exec() gives Accepted for the positive button and
// Rejected for the negative button or a window close.

#include "VisibleFrameBorder.h"

#include <QDialog>

namespace Ui {
class CustomAlertDialog;
}

class CustomAlertDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomAlertDialog(QWidget *parent = nullptr);
    ~CustomAlertDialog() override;

    void setMessage(const QString &text);
    void setPositiveText(const QString &text);
    void setNegativeText(const QString &text);
    void hideNegativeButton();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::CustomAlertDialog *ui;
    bool shownOnce = false;
};
