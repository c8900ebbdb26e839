#include "kxwTarvexControl.h"

#include "ContentData.h"
#include "FileListSeparators.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "LogText.h"
#include "ScopedWait.h"
#include "SharedSiteRules.h"
#include "SharedUtilities.h"
#include "SiteReply.h"
#include "TarvexWireFormat.h"

#include "UploadClientHost.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QVariant>
#include <QtDebug>
#include <memory>

namespace {

// The full prototype lets dynamicCall find the method. Its four strings must match the QVariants
// passed in callUpLoad in number and order.
const char *const UpLoadSignature = "UpLoad(const QString&, const QString&, const QString&, const QString&)";
constexpr int ImageUploadPauseMs = 100;

QUrl tarvexUrl(const QString &path)
{
    return ImplementationConfig::instance().url(QString::fromLatin1(ImplementationConfig::Tarvex), path);
}

} // namespace

kxwTarvexControl::kxwTarvexControl(QObject *parent) : QObject(parent), IKxControl() {}

kxwTarvexControl::~kxwTarvexControl() = default;

bool kxwTarvexControl::initUploadControl()
{
    return loadUploadControl(QString::fromLatin1(UploadClientClassId));
}

QString kxwTarvexControl::siteName()
{
    return QStringLiteral("Tarvex");
}

QString kxwTarvexControl::siteUrl()
{
    return ImplementationConfig::instance().origin(QString::fromLatin1(ImplementationConfig::Tarvex));
}

bool kxwTarvexControl::login(const QString &userId, const QString &password, QString &nickname,
                             QString &message)
{
    QUrlQuery form;
    addRawFormValue(form, QStringLiteral("method"), QStringLiteral("login"));
    addRawFormValue(form, QStringLiteral("user_email"), userId);
    addRawFormValue(form, QStringLiteral("user_pass"), password);
    const QJsonObject reply =
        sitewire::parseReply(httpPostForm(networkManager(), tarvexUrl(QStringLiteral("/www/SellerApi/user_login/")), form));

    if (!sitewire::replySucceeded(reply)) {
        tarvex::readFailureMessage(reply, message);
        return false;
    }
    this->userId = userId;
    cashBase = reply.value(QStringLiteral("cash_base")).toString(QStringLiteral("0"));
    nickname = sitewire::stringField(reply, QStringLiteral("nickname")).simplified();
    return true;
}

bool kxwTarvexControl::registerContent(QSharedPointer<CONTENT_DATA> content)
{
    uploadList.clear();
    if (!content || !filelist::acceptForFileList(*content, content->path) || !uploadClientReady())
        return false;

    qint64 totalSize = 0;
    for (const QSharedPointer<FILE_DATA> &file : content->files)
        totalSize += file->size;

    const QString filePath = sitewire::backslashPath(content->path);
    const bool isFolder = QFileInfo(content->path).isDir();
    QString fileList;
    if (isFolder) {
        uploadList.append(tarvex::folderEntry(content->path));
        for (const QSharedPointer<FILE_DATA> &file : content->files)
            addUploadFile(content->path, QFileInfo(file->path));
        fileList = uploadList.join(QStringLiteral("<>"));
    } else {
        fileList = tarvex::singleFileEntry(totalSize, filePath, sitewire::sampleFingerprint(content->path));
    }
    const QString fileName =
        isFolder ? QDir(content->path).dirName() : QFileInfo(content->path).fileName();

    // Every value is text as it stands (titles, bodies and paths as the user
    // typed them), none is pre-encoded.
    QUrlQuery form;
    const auto add = [&form](const char *name, const QString &value) {
        addRawFormValue(form, QString::fromLatin1(name), value);
    };
    add("saveFirstImg", QString());
    add("filetype", QString());
    add("cateMain", content->mainCateCode);
    add("cateSub", content->subCateCode);
    add("link_idx", QString());
    add("code_title", QString());
    add("movie_json_string", QString());
    add("rank_up_cash", QStringLiteral("300"));
    add("cash_base", cashBase);
    add("cash", QString::number(sitewire::priceForSize(totalSize)));
    add("novelType", QStringLiteral("0"));
    add("novelChapter", QStringLiteral("1"));
    add("size", QString::number(totalSize));
    add("code_title", QString());
    add("option_title", QString());
    add("filepath", filePath);
    add("nfile_files", fileList);
    add("filename", fileName);
    add("uploadTitle", content->title);
    add("is_adult", content->adult ? QStringLiteral("on") : QString());
    add("upLoadNovelContents", QString());
    add("upLoadFileContents", content->body);

    const QJsonObject reply = sitewire::parseReply(
        httpPostForm(networkManager(), tarvexUrl(QStringLiteral("/www/SellerUpload/upload_action")), form));
    if (!sitewire::replySucceeded(reply)) {
        QString message;
        tarvex::readFailureMessage(reply, message);
        showAlert(message);
        return false;
    }
    callUpLoad(sitewire::stringField(reply, QStringLiteral("userid")),
               sitewire::stringField(reply, QStringLiteral("userpw")),
               sitewire::stringField(reply, QStringLiteral("cate1")),
               sitewire::stringField(reply, QStringLiteral("bbs_idx")));
    return true;
}

void kxwTarvexControl::addUploadFile(const QString &rootPath, const QFileInfo &file)
{
    const QString path = file.absoluteFilePath();
    uploadList.append(sitewire::fileEntry(rootPath, file.size(), path, sitewire::sampleFingerprint(path)));
}

QString kxwTarvexControl::uploadImage(const QString &imagePath)
{
    const ScopedWait pause(ImageUploadPauseMs);

    const QFileInfo info(imagePath);
    QNetworkRequest request(tarvexUrl(QStringLiteral("/html/upload/file_uploader_html5_seller.php")));
    request.setRawHeader("Accept", "*/*");
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("contentType", "multipart/form-data");
    request.setRawHeader("charset", "utf-8");
    request.setRawHeader("file-Type", mimeDatabase.mimeTypeForFile(imagePath).name().toUtf8());
    request.setRawHeader("file-size", QByteArray::number(info.size()));
    request.setRawHeader("file-name", tarvex::headerSafe(info.fileName()).toUtf8());

    auto file = std::make_unique<QFile>(imagePath);
    if (!file->open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "image upload error" << logtext::escaped(imagePath) << file->errorString();
        return QString();
    }
    // The reply owns the file: the network layer may read it until the
    // reply is deleted, after this call has returned.
    const QString replyText = httpPost(networkManager(), request, std::move(file));

    const QJsonObject reply = sitewire::parseReply(replyText);
    if (!sitewire::replySucceeded(reply)) {
        qDebug().noquote() << QStringLiteral("image upload error ")
                                  + logtext::escaped(sitewire::stringField(reply, QStringLiteral("message")));
        return QString();
    }
    return tarvex::imageFragment(sitewire::stringField(reply, QStringLiteral("file_name")),
                                 sitewire::stringField(reply, QStringLiteral("image_url")));
}

void kxwTarvexControl::uploadItem(const QString &user, const QString &password, const QString &category,
                                  const QString &item)
{
    callUpLoad(user, password, category, item);
}

void kxwTarvexControl::callUpLoad(const QString &user, const QString &password, const QString &category,
                                  const QString &item)
{
    // Neither this method nor uploadItem loads the client, so initUploadControl or registerContent
    // must have loaded it before.
    uploadControl()->dynamicCall(UpLoadSignature, QVariant(user), QVariant(password), QVariant(category),
                                 QVariant(item));
}
