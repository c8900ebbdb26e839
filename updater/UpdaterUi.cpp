#include "UpdaterUi.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

void UpdaterUi::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("Updater"));
    dialog->resize(442, 92);
    dialog->setMinimumSize(442, 92);
    dialog->setMaximumSize(442, 92);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(12, 12, 12, 12);

    statusLayout = new QHBoxLayout();
    statusLayout->setObjectName(QStringLiteral("statusLayout"));
    QFont font;
    font.setPointSize(10);
    statusLabel = new QLabel(dialog);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setFont(font);
    statusLayout->addWidget(statusLabel);
    updateLabel = new QLabel(dialog);
    updateLabel->setObjectName(QStringLiteral("updateLabel"));
    updateLabel->setFont(font);
    updateLabel->setTextFormat(Qt::PlainText); // file names from the update server
    statusLayout->addWidget(updateLabel);
    verticalLayout->addLayout(statusLayout);

    updateProgress = new QProgressBar(dialog);
    updateProgress->setObjectName(QStringLiteral("updateProgress"));
    updateProgress->setValue(0);
    verticalLayout->addWidget(updateProgress);

    statusLabel->setText(QCoreApplication::translate("Updater", "업데이트 중입니다..."));
    updateLabel->setText(QString());
    QMetaObject::connectSlotsByName(dialog);
}
