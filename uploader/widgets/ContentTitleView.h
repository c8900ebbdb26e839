#pragma once
// A content row's title, shortened to fit, with the row's check mark.

#include <QString>
#include <QWidget>

namespace Ui {
class ContentTitleView;
}

class ContentTitleView : public QWidget {
    Q_OBJECT
public:
    explicit ContentTitleView(QWidget *parent = nullptr);
    ~ContentTitleView() override;

    void setTitle(const QString &title);
    QString fullTitle() const { return title; }
    // Only a fully checked box counts.
    bool isChecked() const;
    void setChecked(bool checked);

signals:
    // The title or the check mark changed (for the row's accessible text).
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::ContentTitleView *ui;
    QString title;
};
