#pragma once
// The uploader's only main window: frameless, with its own title bar, a
// horizontal page stack with the login page and the work page, and on the
// work page the side menu, the header and a vertical stack with the two work
// pages.

#include <QMainWindow>

class QWidget;

namespace Ui {
class mainwindow;
class TitleBar;
}

// Places `widget` in the middle of `parent` (or of its parent widget), or of
// the first screen when it has none.
void centerWindow(QWidget *widget, QWidget *parent = nullptr);

class mainwindow : public QMainWindow {
    Q_OBJECT
public:
    explicit mainwindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~mainwindow() override;

    // The title that a second start looks for.
    static QString windowTitleText();

    Ui::mainwindow *form() const { return ui; }
    Ui::TitleBar *titleBarForm() const { return titleBar; }

signals:
    void windowStateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void connectParts();
    void onInnerPageShown();

    Ui::mainwindow *ui;
    Ui::TitleBar *titleBar;
};
