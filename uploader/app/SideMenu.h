#pragma once
// The dark menu on the left of the work page: the logo, one button per work
// page, the help button and the site's banner.

#include <QFrame>

class MyWebenginePage;
class QGridLayout;
class QPushButton;
class QSignalMapper;

namespace Ui {
class SideMenu;
}

class SideMenu : public QFrame {
    Q_OBJECT
public:
    explicit SideMenu(QWidget *parent = nullptr);
    ~SideMenu() override;

    MyWebenginePage *bannerPage() const { return banner; }

    // Addresses on the Tarvex host.
    static QUrl bannerUrl();
    static QUrl helpUrl();
    static QUrl homeUrl();

signals:
    // The user asked for work page 0 (content registration) or 1 (default settings).
    void fireViwPageMoveAction(int pageIndex);

public slots:
    // 0 and 1 ask for that page; 2 opens the help page in the browser.
    void onSideButtonClicked(int index);
    // Disables the button of the page now shown and enables the other.
    void onViwPageMoved(int pageIndex);

private:
    Ui::SideMenu *ui;
    MyWebenginePage *banner;
    QSignalMapper *mapper;
    QPushButton *logoButton;
    QGridLayout *logoLayout;
};
