#pragma once
// The content-registration page of the work page. Its content list, file
// list and registration run are not part of this build yet: the page is
// empty.

#include <QWidget>

class UploadView : public QWidget {
    Q_OBJECT
public:
    explicit UploadView(QWidget *parent = nullptr);
};
