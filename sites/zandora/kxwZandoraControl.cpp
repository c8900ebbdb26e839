#include "kxwZandoraControl.h"

#include "ContentData.h"
#include "DocApiProtocol.h"
#include "DocApiWireFormat.h"
#include "FileListSeparators.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"

#include <QUrlQuery>

kxwZandoraControl::kxwZandoraControl(QObject *parent) : QObject(parent), IKxControl() {}

kxwZandoraControl::~kxwZandoraControl() = default;

bool kxwZandoraControl::initUploadControl()
{
    return loadUploadControl(QString::fromLatin1(UploadClientClassId));
}

QString kxwZandoraControl::siteName()
{
    return QStringLiteral("Zandora");
}

QString kxwZandoraControl::siteUrl()
{
    return ImplementationConfig::instance().origin(QString::fromLatin1(ImplementationConfig::ZandoraSite));
}

bool kxwZandoraControl::login(const QString &userId, const QString &password, QString &nickname,
                              QString &message)
{
    // name@site: the site code goes in a field of its own. Text after a
    // second "@" is not sent.
    const QStringList parts = userId.split(QLatin1Char('@'));
    // "seller@shop" gives two parts and passes. "seller@shop@x" gives three, of which the first
    // two are used. "seller@" also passes, with an empty site code.
    if (parts.size() < 2) {
        message = QStringLiteral("아이디를 '아이디@사이트' 형식으로 입력해 주세요.");
        return false;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("method"), QStringLiteral("login"));
    addRawFormValue(form, QStringLiteral("m_id"), parts.at(0));
    addRawFormValue(form, QStringLiteral("m_pwd"), password);
    addRawFormValue(form, QStringLiteral("site_set"), parts.at(1));
    // Login uses the ZandoraSecure host key, while registration and image upload use Zandora and
    // siteUrl uses ZandoraSite.
    if (!docapi::login(*this, ImplementationConfig::ZandoraSecure, form, nickname, message))
        return false;
    // Stored only after success, so a failed attempt keeps the previous id.
    this->userId = userId;
    return true;
}

bool kxwZandoraControl::registerContent(QSharedPointer<CONTENT_DATA> content)
{
    return content && filelist::acceptForFileList(*content, content->path) && uploadClientReady()
           && docapi::registerContent(*this, uploadList, content, ImplementationConfig::Zandora);
}

void kxwZandoraControl::addUploadFile(const QString &rootPath, const QFileInfo &file)
{
    uploadList.append(docapi::fileEntryFor(rootPath, file));
}

QString kxwZandoraControl::uploadImage(const QString &imagePath)
{
    docapi::ImageUploadOptions options;
    options.hostKey = ImplementationConfig::Zandora;
    options.logReply = true;
    return docapi::uploadImage(*this, mimeDatabase, imagePath, options);
}
