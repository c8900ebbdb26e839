#include "UploadView.h"

UploadView::UploadView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UploadView"));
}
