#pragma once
// Reading of the JSON replies that the sites send: the top-level object,
// the "status" test, string fields and the "message" text.

#include <QJsonObject>
#include <QString>

namespace sitewire {

// The reply's top-level object; empty for anything that is not a JSON object.
QJsonObject parseReply(const QString &replyText);
// "status", read as a JSON string, contains "200".
bool replySucceeded(const QJsonObject &reply);
// A string value; empty for a missing value or one of another type.
QString stringField(const QJsonObject &reply, const QString &key);
// "message" appended to `message`: a string replaces it, an array appends
// each element followed by "\n", anything else leaves it unchanged.
void readReplyMessage(const QJsonObject &reply, QString &message);

} // namespace sitewire
