#pragma once
// A file row's name in the file list, shortened to fit, with a remove button.

#include <QString>
#include <QWidget>

class QStandardItem;

namespace Ui {
class FileTitleView;
}

class FileTitleView : public QWidget {
    Q_OBJECT
public:
    FileTitleView(QStandardItem *item, QWidget *parent = nullptr);
    ~FileTitleView() override;

    void setTitle(const QString &title);
    QString fullTitle() const { return title; }
    QStandardItem *rowItem() const { return item; }

signals:
    void fireFileDeleteButtonClicked(QStandardItem *item);

public slots:
    void onButtonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::FileTitleView *ui;
    QStandardItem *item;
    QString title;
};
