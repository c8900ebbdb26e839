#pragma once
// The pieces of the web-service protocol that the Quenby and Zandora sites
// share and that need no network: the request address, the upload entries,
// the registration form, reply messages and the image fragment.

#include <QFileInfo>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

struct CONTENT_DATA;

namespace docapi {

// "https://" + the host of that [hosts] key + "/api/doc/api.php".
QUrl apiUrl(const char *hostKey);

// One file of a folder item: root||size||path||sample||head.
QString fileEntry(const QString &rootPath, qint64 size, const QString &filePath,
                  const QString &sampleFingerprint, const QString &headFingerprint);
// A single-file item: -1||size||path||sample||head.
QString singleFileEntry(qint64 size, const QString &filePath, const QString &sampleFingerprint,
                        const QString &headFingerprint);
// The entry of one file below `rootPath`, with both fingerprints of it.
QString fileEntryFor(const QString &rootPath, const QFileInfo &file);
// The single-file entry of an item file of `totalSize` bytes.
QString singleFileEntryFor(qint64 totalSize, const QString &filePath);

// The "contentsUpload" form of one item; "uOpt" only when the item asks
// for it.
QUrlQuery registrationForm(const CONTENT_DATA &content, qint64 totalSize, bool isFolder,
                           const QString &fileList);

// The site's "message" (a text, or an array of texts each followed by "\n")
// for a refusal; the unreadable-reply message when the site gave none.
QString refusalMessage(const QJsonObject &reply);
// A login's message: the site's message by the same rule, appended to or
// replacing `message`; the unreadable-reply message when the site gave none.
void readLoginMessage(const QJsonObject &reply, QString &message);

// The editor fragment for an image whose address comes without its scheme
// ("//host/path"): "https:" is put before it and the address is escaped for
// HTML. An address that does not make an https URL with a host gives "".
QString imageFragment(const QString &imageUrl);

} // namespace docapi
