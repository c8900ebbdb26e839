#pragma once
// The default-settings page of the work page. Its settings and editors are
// not part of this build yet: the page is empty.

#include <QWidget>

class DefaultSetupView : public QWidget {
    Q_OBJECT
public:
    explicit DefaultSetupView(QWidget *parent = nullptr);

signals:
    // The page has become the shown work page.
    void fireVisible();
};
