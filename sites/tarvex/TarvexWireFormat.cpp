#include "TarvexWireFormat.h"

#include "HttpHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace tarvex {
namespace {
// R(x): the integer part of x + 0.5; x is never negative here.
qint64 roundHalfUp(double x)
{
    return qint64(std::floor(x + 0.5));
}
const QString Separator = QStringLiteral("||");
} // namespace

qint64 priceForSize(qint64 totalSize)
{
    const qint64 r1 = roundHalfUp(double(totalSize) / 1045576.0); // 1045576, as the site computes it
    const qint64 r2 = roundHalfUp(double(r1) / 10.0);
    const qint64 r3 = roundHalfUp(double(r2) / 10.0);
    const qint64 cash = 10 * r3;
    return cash < 10 ? 10 : cash;
}

QString backslashPath(const QString &path)
{
    QString copy = path;
    return copy.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The entries are joined, never filled in with QString::arg: a path holding
// "%1" would otherwise be substituted again.
QString fileEntry(const QString &rootPath, qint64 size, const QString &filePath,
                  const QString &fingerprint)
{
    return QStringList{backslashPath(rootPath), QString::number(size), backslashPath(filePath), fingerprint}
        .join(Separator);
}

QString folderEntry(const QString &folderPath)
{
    return QStringList{QStringLiteral("-1"), QStringLiteral("-1"), backslashPath(folderPath),
                       QStringLiteral("-1")}
        .join(Separator);
}

QString singleFileEntry(qint64 size, const QString &filePath, const QString &fingerprint)
{
    return QStringList{QStringLiteral("-1"), QString::number(size), backslashPath(filePath), fingerprint}
        .join(Separator);
}

QJsonObject parseReply(const QString &replyText)
{
    return QJsonDocument::fromJson(replyText.toUtf8()).object();
}

bool replySucceeded(const QJsonObject &reply)
{
    return stringField(reply, QStringLiteral("status")).contains(QLatin1String("200"));
}

QString stringField(const QJsonObject &reply, const QString &key)
{
    return reply.value(key).toString();
}

void readReplyMessage(const QJsonObject &reply, QString &message)
{
    const QJsonValue value = reply.value(QStringLiteral("message"));
    if (value.isString()) {
        message = value.toString();
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            message += element.toString() + QLatin1Char('\n');
    }
}

void readFailureMessage(const QJsonObject &reply, QString &message)
{
    QString given;
    readReplyMessage(reply, given);
    if (given.trimmed().isEmpty())
        message = unreadableReplyMessage();
    else
        readReplyMessage(reply, message);
}

namespace {
// http and https addresses, and addresses relative to the editor page
// ("/upload/a.png", "//img.example/a.png"), which the page resolves against
// its own. Any other scheme (javascript:, data:, file:) is refused, as is a
// value with control characters, which browsers drop before they read the
// scheme.
bool isImageAddress(const QString &imageUrl)
{
    for (const QChar c : imageUrl) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QString trimmed = imageUrl.trimmed();
    const QUrl url(trimmed);
    if (trimmed.isEmpty() || !url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return !trimmed.startsWith(QLatin1String("//")) || !url.host().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
} // namespace

QString imageFragment(const QString &fileName, const QString &imageUrl)
{
    if (!isImageAddress(imageUrl))
        return QString();
    return QStringLiteral("<div style=\"padding:5px;\"><img width=\"100%\" title=\"")
        + fileName.toHtmlEscaped() + QStringLiteral("\" src=\"") + imageUrl.toHtmlEscaped()
        + QStringLiteral("\"></div>");
}

QString headerSafe(const QString &value)
{
    QString safe = value;
    for (QChar &c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return safe;
}

} // namespace tarvex
