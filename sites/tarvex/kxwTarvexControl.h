#pragma once
// The site control of the Tarvex site: seller login, registration of one
// content item at a time with the hand-over to the Tarvex upload client,
// and image uploads for item descriptions.

#include "IKxControl.h"

#include <QMimeDatabase>
#include <QObject>
#include <QString>
#include <QStringList>

class kxwTarvexControl : public QObject, public IKxControl {
    Q_OBJECT
    Q_INTERFACES(IKxControl)
public:
    // Class id of the Tarvex upload client.
    static constexpr const char *UploadClientClassId = "{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}";

    explicit kxwTarvexControl(QObject *parent = nullptr);
    ~kxwTarvexControl() override;

    bool initUploadControl() override;
    bool login(const QString &userId, const QString &password, QString &nickname,
               QString &message) override;
    bool registerContent(QSharedPointer<CONTENT_DATA> content) override;
    QString siteName() override;
    QString siteUrl() override;
    QString uploadImage(const QString &imagePath) override;
    void addUploadFile(const QString &rootPath, const QFileInfo &file) override;

    // The upload handler's hand-over of one item to the upload client.
    void uploadItem(const QString &user, const QString &password, const QString &category,
                    const QString &item);

private:
    void callUpLoad(const QString &user, const QString &password, const QString &category,
                    const QString &item);

    QString userId;
    QMimeDatabase mimeDatabase;
    QStringList uploadList;
    QString cashBase;
};
