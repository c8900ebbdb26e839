#pragma once
// The pieces of the Tarvex seller service's wire format that need no
// network: the price rule, the upload entries, reply reading and the HTML
// fragment of an uploaded image.

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace tarvex {

// The "cash" price of an item of `totalSize` bytes: three roundings, each of
// the result before, then ten times the last, at least 10.
qint64 priceForSize(qint64 totalSize);

// Paths travel with "\" as separator.
QString backslashPath(const QString &path);

// One file of a folder item: root||size||path||fingerprint.
QString fileEntry(const QString &rootPath, qint64 size, const QString &filePath,
                  const QString &fingerprint);
// The folder itself: -1||-1||folder||-1.
QString folderEntry(const QString &folderPath);
// A single-file item: -1||size||path||fingerprint.
QString singleFileEntry(qint64 size, const QString &filePath, const QString &fingerprint);

// The reply's top-level object; empty for anything that is not a JSON object.
QJsonObject parseReply(const QString &replyText);
// "status", read as a JSON string, contains "200".
bool replySucceeded(const QJsonObject &reply);
// A string value; empty for a missing value or one of another type.
QString stringField(const QJsonObject &reply, const QString &key);
// "message" appended to `message`: a string replaces it, an array appends
// each element followed by "\n", anything else leaves it unchanged.
void readReplyMessage(const QJsonObject &reply, QString &message);
// readReplyMessage for a failed request; when the reply carries no message
// text (an error page, broken JSON, an empty body), `message` becomes
// unreadableReplyMessage().
void readFailureMessage(const QJsonObject &reply, QString &message);

// The editor fragment for an uploaded image; both values are escaped for
// HTML. An http or https address and a relative one are kept as they are;
// any other scheme gives an empty fragment.
QString imageFragment(const QString &fileName, const QString &imageUrl);

// A value that is safe to send as a raw header: control characters (line
// breaks among them) become blanks.
QString headerSafe(const QString &value);

} // namespace tarvex
