#pragma once
// The site control of the Quenby site: seller login, registration of one
// content item at a time with the hand-over to the Quenby upload client,
// and image uploads for item descriptions.

#include "IKxControl.h"

#include <QMimeDatabase>
#include <QObject>
#include <QString>
#include <QStringList>

class kxwQuenbyControl : public QObject, public IKxControl {
    Q_OBJECT
    Q_INTERFACES(IKxControl)
public:
    // Class id of the Quenby upload client.
    static constexpr const char *UploadClientClassId = "{114C5484-1C8F-46FE-AC4A-B3C74A322EA1}";

    explicit kxwQuenbyControl(QObject *parent = nullptr);
    ~kxwQuenbyControl() override;

    bool initUploadControl() override;
    bool login(const QString &userId, const QString &password, QString &nickname,
               QString &message) override;
    bool registerContent(QSharedPointer<CONTENT_DATA> content) override;
    QString siteName() override;
    QString siteUrl() override;
    QString uploadImage(const QString &imagePath) override;
    void addUploadFile(const QString &rootPath, const QFileInfo &file) override;

private:
    QStringList uploadList;
    QMimeDatabase mimeDatabase;
    QString userId; // sent with every image upload
};
