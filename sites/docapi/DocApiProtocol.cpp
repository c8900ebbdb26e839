#include "DocApiProtocol.h"

#include "ContentData.h"
#include "DocApiWireFormat.h"
#include "FormDataParts.h"
#include "HttpHelpers.h"
#include "IKxControl.h"
#include "LogText.h"
#include "ScopedWait.h"
#include "SharedUtilities.h"
#include "SiteReply.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QVariant>
#include <QtDebug>
#include <memory>

namespace docapi {
namespace {

// The parameter list has to match, in number and order, the four arguments that registerContent
// passes with it.
const char *const UpLoadSignature =
    "UpLoad(const QString&, const QString&, const QString&, const QString&)";

} // namespace

bool login(IKxControl &control, const char *secureHostKey, const QUrlQuery &form,
           QString &nickname, QString &message)
{
    const QJsonObject reply =
        sitewire::parseReply(httpPostForm(control.networkManager(), apiUrl(secureHostKey), form));
    if (!sitewire::replySucceeded(reply)) {
        readLoginMessage(reply, message);
        return false;
    }
    nickname = sitewire::stringField(reply, QStringLiteral("nickname")).simplified();
    return true;
}

bool registerContent(IKxControl &control, QStringList &uploadList,
                     const QSharedPointer<CONTENT_DATA> &content, const char *hostKey)
{
    uploadList.clear();

    qint64 totalSize = 0;
    for (const QSharedPointer<FILE_DATA> &file : content->files)
        totalSize += file->size;
    const bool isFolder = QFileInfo(content->path).isDir();
    QString fileList;
    if (isFolder) {
        for (const QSharedPointer<FILE_DATA> &file : content->files)
            control.addUploadFile(content->path, QFileInfo(file->path));
        fileList = uploadList.join(QStringLiteral("<>"));
    } else {
        fileList = singleFileEntryFor(totalSize, content->path);
    }

    const QJsonObject reply = sitewire::parseReply(httpPostForm(
        control.networkManager(), apiUrl(hostKey),
        registrationForm(*content, totalSize, isFolder, fileList)));
    if (!sitewire::replySucceeded(reply)) {
        showAlert(refusalMessage(reply));
        return false;
    }
    control.uploadControl()->dynamicCall(
        UpLoadSignature, QVariant(sitewire::stringField(reply, QStringLiteral("userid"))),
        QVariant(sitewire::stringField(reply, QStringLiteral("userpw"))), QVariant(QStringLiteral("0")),
        QVariant(sitewire::stringField(reply, QStringLiteral("bbs_idx"))));
    return true;
}

QString uploadImage(IKxControl &control, const QMimeDatabase &mimeDatabase,
                    const QString &imagePath, const ImageUploadOptions &options)
{
    const ScopedWait pause(ImageUploadPauseMs);
    const QString site = control.siteName();

    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    auto *file = new QFile(imagePath, multipart.get());
    if (!file->open(QIODevice::ReadOnly)) {
        qInfo().noquote() << site << "image upload: cannot read" << logtext::escaped(imagePath)
                          << file->errorString();
        return QString();
    }
    multipart->append(formDataTextPart(QStringLiteral("method"), "imageUpload"));
    if (options.sendUserId)
        multipart->append(formDataTextPart(QStringLiteral("userid"), options.userId.toUtf8()));
    multipart->append(formDataFilePart(QStringLiteral("up_file"), QFileInfo(imagePath).fileName(),
                                       mimeDatabase.mimeTypeForFile(imagePath).name().toUtf8(), file));

    // The reply owns the body from here on.
    const QString replyText = httpPostMultipart(control.networkManager(), apiUrl(options.hostKey),
                                                multipart.release(), QString(), true, QString());
    if (options.logReply)
        qDebug().noquote() << QStringLiteral("image upload Result : ") + logtext::escaped(replyText);

    const QJsonObject reply = sitewire::parseReply(replyText);
    if (!sitewire::replySucceeded(reply)) {
        qInfo().noquote() << site << "image upload failed:" << logtext::escaped(refusalMessage(reply));
        return QString();
    }
    const QString fragment = imageFragment(sitewire::stringField(reply, QStringLiteral("image_url")));
    if (fragment.isEmpty())
        qInfo().noquote() << site << "image upload: the reply holds no usable image address";
    return fragment;
}

} // namespace docapi
