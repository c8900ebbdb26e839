#pragma once
// The login page: the seller's Tarvex id and password, "remember the id"
// (which also keeps the password, enciphered) and "stay signed in", which
// logs in by itself 500 ms after the first page of the process is shown.

#include <QWidget>

namespace Ui {
class SiteLoginWidget;
}

class SiteLoginWidget : public QWidget {
    Q_OBJECT
public:
    explicit SiteLoginWidget(QWidget *parent = nullptr);
    ~SiteLoginWidget() override;

    // Fills the page from the settings; called by the constructor.
    void restoreLogin();

    Ui::SiteLoginWidget *form() const { return ui; }

    // Delay of the automatic login after the first show.
    static constexpr int AutoLoginDelayMs = 500;

signals:
    // The login succeeded: the site's nickname, or the typed id without one.
    void onLoginResult(QString userid);

public slots:
    void onLoginButtonClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setControlsEnabled(bool enabled);
    void showMessage(const QString &message);

    Ui::SiteLoginWidget *ui;
    bool autoLogin = false;
};
