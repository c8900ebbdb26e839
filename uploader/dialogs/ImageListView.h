#pragma once
// The icon list of the image-attachment dialog: one picture per row, put in
// order with the dialog's buttons or by dragging a picture onto another.

#include <QListView>

class ImageListView : public QListView {
    Q_OBJECT
public:
    explicit ImageListView(QWidget *parent = nullptr);

    // Row operations on the current row.
    void removeCurrent();
    void moveUp();
    void moveDown();

signals:
    void fireCurrentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dropEvent(QDropEvent *event) override;

private:
    void moveRow(int from, int to);
};
