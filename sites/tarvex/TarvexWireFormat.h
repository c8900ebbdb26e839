#pragma once
// The pieces of the Tarvex seller service's wire format that need no
// network: its own upload entries, the failure message and the HTML fragment
// of an uploaded image. The rules that the other sites share with it (price,
// path form, file entry, reply reading) are in sites/core.

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace tarvex {

// The folder itself: -1||-1||folder||-1.
QString folderEntry(const QString &folderPath);
// A single-file item: -1||size||path||fingerprint.
QString singleFileEntry(qint64 size, const QString &filePath, const QString &fingerprint);

// sitewire::readReplyMessage for a failed request; when the reply carries no message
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
