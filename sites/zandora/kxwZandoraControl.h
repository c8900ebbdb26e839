#pragma once
// The site control of the Zandora site: seller login with an id of the form
// name@site, registration of one content item at a time with the hand-over
// to the Zandora upload client, and image uploads for item descriptions.

#include "IKxControl.h"

#include <QMimeDatabase>
#include <QObject>
#include <QString>
#include <QStringList>

class kxwZandoraControl : public QObject, public IKxControl {
    Q_OBJECT
    Q_INTERFACES(IKxControl)
public:
    // Class id of the Zandora upload client.
    static constexpr const char *UploadClientClassId = "{114E5484-1B8F-47FE-AC5A-B3B74A322EAA}";

    explicit kxwZandoraControl(QObject *parent = nullptr);
    ~kxwZandoraControl() override;

    bool initUploadControl() override;
    // The id is "name@site"; one without "@" fails with a message and sends
    // nothing.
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
    QString userId; // the whole id of the last successful login
};
