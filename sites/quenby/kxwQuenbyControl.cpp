#include "kxwQuenbyControl.h"

#include "ContentData.h"
#include "DocApiProtocol.h"
#include "DocApiWireFormat.h"
#include "FileListSeparators.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"

#include <QUrlQuery>

kxwQuenbyControl::kxwQuenbyControl(QObject *parent) : QObject(parent), IKxControl() {}

kxwQuenbyControl::~kxwQuenbyControl() = default;

bool kxwQuenbyControl::initUploadControl()
{
    return loadUploadControl(QString::fromLatin1(UploadClientClassId));
}

QString kxwQuenbyControl::siteName()
{
    return QStringLiteral("Quenby");
}

QString kxwQuenbyControl::siteUrl()
{
    return ImplementationConfig::instance().origin(QString::fromLatin1(ImplementationConfig::Quenby));
}

bool kxwQuenbyControl::login(const QString &userId, const QString &password, QString &nickname,
                             QString &message)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("method"), QStringLiteral("login"));
    addRawFormValue(form, QStringLiteral("m_id"), userId);
    addRawFormValue(form, QStringLiteral("m_pwd"), password);
    if (!docapi::login(*this, ImplementationConfig::QuenbySecure, form, nickname, message))
        return false;
    // The parameter hides the member of the same name, hence this->. The id is stored only after
    // success, so a failed login leaves the earlier one in place.
    this->userId = userId;
    return true;
}

bool kxwQuenbyControl::registerContent(QSharedPointer<CONTENT_DATA> content)
{
    return content && filelist::acceptForFileList(*content, content->path) && uploadClientReady()
           && docapi::registerContent(*this, uploadList, content, ImplementationConfig::Quenby);
}

void kxwQuenbyControl::addUploadFile(const QString &rootPath, const QFileInfo &file)
{
    uploadList.append(docapi::fileEntryFor(rootPath, file));
}

QString kxwQuenbyControl::uploadImage(const QString &imagePath)
{
    docapi::ImageUploadOptions options;
    options.hostKey = ImplementationConfig::Quenby;
    options.sendUserId = true;
    options.userId = userId;
    return docapi::uploadImage(*this, mimeDatabase, imagePath, options);
}
