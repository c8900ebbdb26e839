#pragma once
// The site control of the Morlith site: login, registration of one content
// item at a time driving the Morlith upload client (UpLoadInit, UpLoadInfo
// per file, UpLoadEnd), the seller's content list, bump-up, category boxes
// filled from the category database and image uploads for descriptions.

#include "IKxControl.h"

#include <QObject>
#include <QString>
#include <QStringList>

class kxMorlithControl : public QObject, public IKxControl {
    Q_OBJECT
    Q_INTERFACES(IKxControl)
public:
    // Class id of the Morlith upload client.
    static constexpr const char *UploadClientClassId = "{734D67B3-9BD8-49eb-B49F-44306A015DC6}";

    explicit kxMorlithControl(QObject *parent = nullptr);
    ~kxMorlithControl() override;

    bool initUploadControl() override;
    // The id is "name" or "name@letter" with one of the site letters; an
    // unknown letter fails at once with a message and sends nothing.
    bool login(const QString &userId, const QString &password, QString &nickname,
               QString &message) override;
    bool registerContent(QSharedPointer<CONTENT_DATA> content) override;
    QString siteName() override;
    QString siteUrl() override;
    QString uploadImage(const QString &imagePath) override;
    void addUploadFile(const QString &rootPath, const QFileInfo &file) override;

    bool supportsBumpUp() override;
    bool listContents(const QString &mainCate, const QString &subCate, const QString &search,
                      int limit, ContentListCallback callback) override;
    bool bumpUp(const QString &idx, QString &message) override;
    void fillMainCategories(QComboBox *combo) override;
    void fillSubCategories(QComboBox *combo, const QString &mainCate) override;

    // Whether the seller may give titles the bold or the colour option.
    bool checkBoldItem();
    bool checkColorItem();

private:
    bool checkItem(const char *formText);

    QStringList uploadList;
};
