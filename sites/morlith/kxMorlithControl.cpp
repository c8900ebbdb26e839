// Login, registration and the hand-over to the upload client.
#include "kxMorlithControl.h"

#include "ContentData.h"
#include "FileListSeparators.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "LogText.h"
#include "MorlithWireFormat.h"
#include "SharedUtilities.h"
#include "SiteReply.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QVariant>
#include <QtDebug>

namespace {

QString replyMessage(const QJsonObject &reply)
{
    const QString message = sitewire::stringField(reply, QStringLiteral("msg"));
    return message.isEmpty() ? unreadableReplyMessage() : message;
}

} // namespace

kxMorlithControl::kxMorlithControl(QObject *parent) : QObject(parent), IKxControl() {}

kxMorlithControl::~kxMorlithControl() = default;

bool kxMorlithControl::initUploadControl()
{
    return loadUploadControl(QString::fromLatin1(UploadClientClassId));
}

QString kxMorlithControl::siteName()
{
    return QStringLiteral("Morlith");
}

QString kxMorlithControl::siteUrl()
{
    return ImplementationConfig::instance().origin(QString::fromLatin1(ImplementationConfig::Morlith));
}

bool kxMorlithControl::login(const QString &userId, const QString &password, QString &nickname,
                             QString &message)
{
    QUrlQuery form;
    for (const auto &field : {std::make_pair("os_name", "Windows"), std::make_pair("os_ver", "10"),
                              std::make_pair("bw_name", "IE"), std::make_pair("bw_ver", "11.0"),
                              std::make_pair("device_model", ""), std::make_pair("device_vendor", ""),
                              std::make_pair("type", "login"), std::make_pair("userid_save", "1"),
                              std::make_pair("ctype", "vy")})
        form.addQueryItem(QString::fromLatin1(field.first), QString::fromLatin1(field.second));

    if (!userId.contains(QLatin1Char('@'))) {
        form.addQueryItem(QStringLiteral("unity"), QString());
        addRawFormValue(form, QStringLiteral("userid"), userId);
    } else {
        const QStringList parts = userId.split(QLatin1Char('@'));
        addRawFormValue(form, QStringLiteral("userid"), parts.at(0));
        qDebug().noquote() << "Morlith login site letter:" << logtext::escaped(parts.at(1));
        const QString unity = morlith::unityForSiteLetter(parts.at(1));
        if (unity.isEmpty()) {
            message = QStringLiteral("아이디 뒤의 사이트 구분(@ 다음 글자)을 확인해 주세요.");
            return false;
        }
        form.addQueryItem(QStringLiteral("unity"), unity);
    }
    addRawFormValue(form, QStringLiteral("userpw"), password);

    const QJsonObject reply = sitewire::parseReply(httpPostForm(
        networkManager(), morlith::siteUrl(ImplementationConfig::Morlith, "/module/member.php"), form));
    if (!sitewire::stringField(reply, QStringLiteral("code")).contains(QLatin1Char('1'))) {
        message = replyMessage(reply);
        return false;
    }
    nickname = sitewire::stringField(reply, QStringLiteral("nickname")).simplified();
    return true;
}

// Asks the site about one option. formText is the complete form body, such as "item=bold", and a
// request that brings no usable answer counts as not granted.
bool kxMorlithControl::checkItem(const char *formText)
{
    const QString reply = httpPostEucKrForm(
        networkManager(), morlith::siteUrl(ImplementationConfig::Morlith, "/module/item_check.php"),
        QString::fromLatin1(formText));
    // An error page is no grant of the option, whatever words it holds.
    if (morlith::isUnreadableTextReply(reply)) {
        qWarning().noquote() << "Morlith item check" << formText << "failed:" << unreadableReplyMessage();
        return false;
    }
    // Unlike in bumpUp(), the case matters here: only a lower-case "true" grants the option.
    return reply.contains(QLatin1String("true"));
}

bool kxMorlithControl::checkBoldItem()
{
    return checkItem("item=bold");
}

bool kxMorlithControl::checkColorItem()
{
    return checkItem("item=color");
}

bool kxMorlithControl::registerContent(QSharedPointer<CONTENT_DATA> content)
{
    uploadList.clear();
    if (!content)
        return false;
    const QFileInfo item(content->path);
    const QString root = item.isDir() ? content->path : item.absolutePath();
    if (!filelist::acceptForFileList(*content, root) || !uploadClientReady())
        return false;

    if (!content->keywords.isEmpty())
        content->keywords = morlith::normalizedKeywords(content->keywords);

    morlith::RegistrationParts parts;
    parts.boldGranted = content->titleBold && checkBoldItem();
    parts.colorGranted = !content->titleColor.isEmpty() && checkColorItem();

    // Each extension field stands for the upload entry in the same place:
    // a listed file that is no longer a regular file gets neither.
    for (const QSharedPointer<FILE_DATA> &file : content->files) {
        const QFileInfo info(file->path);
        if (!info.isFile()) {
            qWarning().noquote() << "Morlith registration: left out, no longer a file:" << logtext::escaped(file->path);
            continue;
        }
        parts.fileExtensions << info.suffix();
        addUploadFile(root, info);
    }
    parts.uploadList = uploadList;

    const QJsonObject reply = sitewire::parseReply(httpPostForm(
        networkManager(), morlith::siteUrl(ImplementationConfig::Morlith, "/module/contents_write.php"),
        morlith::registrationForm(*content, parts)));
    const QJsonValue error = reply.value(QStringLiteral("error"));
    if (!error.isString() || error.toString().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0) {
        showAlert(replyMessage(reply));
        return false;
    }

    UploadClientHost *client = uploadControl();
    client->dynamicCall("UpLoadInit()");
    for (const QJsonValue &index : reply.value(QStringLiteral("file_idx")).toArray())
        client->dynamicCall("UpLoadInfo(const QString&)", QVariant(morlith::fileIndexText(index)));
    client->dynamicCall("UpLoadEnd(const QString&, const QString&)",
                        QVariant(sitewire::stringField(reply, QStringLiteral("userid"))),
                        QVariant(sitewire::stringField(reply, QStringLiteral("enc_key"))));
    return true;
}

// registerContent() calls this for each file it keeps. An entry added from elsewhere is dropped
// when the next registration clears the list.
void kxMorlithControl::addUploadFile(const QString &rootPath, const QFileInfo &file)
{
    uploadList.append(morlith::fileEntryFor(rootPath, file));
}
