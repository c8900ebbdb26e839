/*
 * Shows a page title chosen by index and the user id, and passes the logout button's click on as
 * the fireLogout signal without acting on it.
 */
#include "SeenHeader.h"

#include "ui_SeenHeader.h"

SeenHeader::SeenHeader(QWidget *parent) : QWidget(parent), ui(new Ui::SeenHeader)
{
    ui->setupUi(this);
    // A plain QWidget subclass paints its style-sheet background only with this.
    setAttribute(Qt::WA_StyledBackground);
    connect(ui->logoutBtn, &QPushButton::clicked, this, &SeenHeader::fireLogout);
}

SeenHeader::~SeenHeader() { delete ui; }

void SeenHeader::setHeaderTitle(int index)
{
    switch (index) {
    case 0: ui->headerLabel->setText(QStringLiteral("컨텐츠 등록")); break;
    case 1: ui->headerLabel->setText(QStringLiteral("컨텐츠 기본 설정")); break;
    default: ui->headerLabel->setText(QStringLiteral("헤더 타이틀 오류")); break;
    }
}

void SeenHeader::setUserId(const QString &userId)
{
    // Kept apart from the label, so userId() returns what was set whatever the label shows.
    currentUserId = userId;
    ui->userIdLabel->setText(userId);
}
