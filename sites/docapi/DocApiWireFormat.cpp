#include "DocApiWireFormat.h"

#include "ContentData.h"
#include "FileDigest.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "SharedSiteRules.h"
#include "SiteReply.h"

#include <QDir>
#include <QJsonArray>
#include <QStringList>

namespace docapi {
namespace {

const QString Separator = QStringLiteral("||");

// A missing key, a null, a number, an empty string and an empty array all count as no message. An
// array is judged by its length alone, so one that holds a single empty string still counts as a
// message.
bool hasSiteMessage(const QJsonObject &reply)
{
    const QJsonValue value = reply.value(QStringLiteral("message"));
    return (value.isString() && !value.toString().isEmpty())
           || (value.isArray() && !value.toArray().isEmpty());
}

} // namespace

QUrl apiUrl(const char *hostKey)
{
    return ImplementationConfig::instance().url(QString::fromLatin1(hostKey),
                                                QStringLiteral("/api/doc/api.php"));
}

// Joined, never filled in with QString::arg: a path holding "%1" would
// otherwise be substituted again.
QString fileEntry(const QString &rootPath, qint64 size, const QString &filePath,
                  const QString &sampleFingerprint, const QString &headFingerprint)
{
    return QStringList{sitewire::backslashPath(rootPath), QString::number(size),
                       sitewire::backslashPath(filePath), sampleFingerprint, headFingerprint}
        .join(Separator);
}

QString singleFileEntry(qint64 size, const QString &filePath, const QString &sampleFingerprint,
                        const QString &headFingerprint)
{
    return fileEntry(QStringLiteral("-1"), size, filePath, sampleFingerprint, headFingerprint);
}

QString fileEntryFor(const QString &rootPath, const QFileInfo &file)
{
    const QString path = file.absoluteFilePath();
    return fileEntry(rootPath, file.size(), path, sitewire::sampleFingerprint(path), FileDigest().headDigest(path));
}

QString singleFileEntryFor(qint64 totalSize, const QString &filePath)
{
    return singleFileEntry(totalSize, filePath, sitewire::sampleFingerprint(filePath), FileDigest().headDigest(filePath));
}

QUrlQuery registrationForm(const CONTENT_DATA &content, qint64 totalSize, bool isFolder,
                           const QString &fileList)
{
    QUrlQuery form;
    const auto fixed = [&form](const char *name, const char *value) {
        form.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(value));
    };
    const auto text = [&form](const char *name, const QString &value) {
        addRawFormValue(form, QString::fromLatin1(name), value);
    };
    fixed("method", "contentsUpload");
    fixed("item_color", "");
    fixed("item_bold", "");
    fixed("item_rankup", "");
    fixed("item_expire", "");
    fixed("link_idx", "");
    fixed("option_title", "");
    text("size", QString::number(totalSize));
    text("code_title", content.subCateName);
    text("filename", isFolder ? QDir(content.path).dirName() : QFileInfo(content.path).fileName());
    fixed("filetype", isFolder ? "folder" : "file");
    text("filepath", sitewire::backslashPath(content.path));
    text("title", content.title);
    text("category1", content.mainCateCode);
    text("category2", content.subCateCode);
    if (content.uOption)
        fixed("uOpt", "Y");
    text("cash", QString::number(sitewire::priceForSize(totalSize)));
    text("contents", content.body);
    text("nfile_files", fileList);
    fixed("is_adult", content.adult ? "1" : "0");
    return form;
}

QString refusalMessage(const QJsonObject &reply)
{
    // Starts empty, so the result holds only this reply's text, whether readReplyMessage appends
    // or replaces.
    QString message;
    readLoginMessage(reply, message);
    return message;
}

void readLoginMessage(const QJsonObject &reply, QString &message)
{
    if (hasSiteMessage(reply))
        sitewire::readReplyMessage(reply, message);
    else
        message = unreadableReplyMessage();
}

QString imageFragment(const QString &imageUrl)
{
    // The scheme is added before the checks so that QUrl judges the complete address. The "//"
    // test is still needed: "/a.png" has no host of its own, and an address that already has a
    // scheme would get a second one.
    const QString address = QStringLiteral("https:") + imageUrl;
    const QUrl url(address);
    if (!imageUrl.startsWith(QLatin1String("//")) || !url.isValid() || url.host().isEmpty())
        return QString();
    // Escaping comes after the checks, which need the plain address. It turns a double quote into
    // an entity, so that the address cannot end the src attribute, and "&" into "&amp;".
    return QStringLiteral("<div style=\"padding:5px;\"><img src=\"") + address.toHtmlEscaped()
           + QStringLiteral("\"></div>");
}

} // namespace docapi
