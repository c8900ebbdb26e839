#include "SiteReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace sitewire {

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

} // namespace sitewire
