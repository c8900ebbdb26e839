#pragma once
// The bar above the work pages: the title of the shown page, the signed-in
// user and the logout button.

#include <QString>
#include <QWidget>

namespace Ui {
class SeenHeader;
}

class SeenHeader : public QWidget {
    Q_OBJECT
public:
    explicit SeenHeader(QWidget *parent = nullptr);
    ~SeenHeader() override;

    // 0 "컨텐츠 등록", 1 "컨텐츠 기본 설정", anything else "헤더 타이틀 오류".
    void setHeaderTitle(int index);
    void setUserId(const QString &userId);
    QString userId() const { return currentUserId; }

signals:
    void fireLogout();

private:
    Ui::SeenHeader *ui;
    QString currentUserId;
};
