#pragma once
// The adult flag of a content row: a check box that reports its row's item.

#include <QWidget>

class QCheckBox;
class QStandardItem;

namespace Ui {
class CustomCheckBox;
}

class CustomCheckBox : public QWidget {
    Q_OBJECT
public:
    CustomCheckBox(QStandardItem *item, QWidget *parent = nullptr);
    ~CustomCheckBox() override;

    // The inner box, through which the owner sets and enables the flag.
    QCheckBox *checkBox() const;
    QStandardItem *rowItem() const { return item; }

signals:
    void fireAdultCheckChanged(QStandardItem *item, bool checked);

public slots:
    void onStateChanged(int state);

private:
    Ui::CustomCheckBox *ui;
    QStandardItem *item;
};
