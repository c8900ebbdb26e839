#include "TarvexWireFormat.h"

#include "HttpHelpers.h"
#include "SharedSiteRules.h"
#include "SiteReply.h"

#include <QStringList>
#include <QUrl>

namespace tarvex {
namespace {
const QString Separator = QStringLiteral("||");
} // namespace

QString folderEntry(const QString &folderPath)
{
    return QStringList{QStringLiteral("-1"), QStringLiteral("-1"), sitewire::backslashPath(folderPath),
                       QStringLiteral("-1")}
        .join(Separator);
}

QString singleFileEntry(qint64 size, const QString &filePath, const QString &fingerprint)
{
    return QStringList{QStringLiteral("-1"), QString::number(size), sitewire::backslashPath(filePath), fingerprint}
        .join(Separator);
}

void readFailureMessage(const QJsonObject &reply, QString &message)
{
    QString given;
    sitewire::readReplyMessage(reply, given);
    if (given.trimmed().isEmpty())
        message = unreadableReplyMessage();
    else
        sitewire::readReplyMessage(reply, message);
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
