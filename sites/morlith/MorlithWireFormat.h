#pragma once
// The pieces of the Morlith site's wire format that need no network: the
// site letter of a login id, the registration form, item states of the
// content list, and the reading of an image upload's reply.

#include <QFileInfo>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

struct CONTENT_DATA;

namespace morlith {

// "https://" + the host of that [hosts] key + path.
QUrl siteUrl(const char *hostKey, const char *path);

// The "unity" value for the text after the "@" of a login id ("w" or "W"
// gives "@W"); empty when it is none of the site letters.
QString unityForSiteLetter(const QString &letter);

// Keywords as the site takes them: blanks become commas, three passes fold
// ",," into ",", then white space is simplified.
QString normalizedKeywords(const QString &keywords);

// One file: the shared entry, root||size||path||fingerprint.
QString fileEntryFor(const QString &rootPath, const QFileInfo &file);

// What the registration form carries besides the item's own record.
struct RegistrationParts {
    bool boldGranted = false;    // the bold check passed
    bool colorGranted = false;   // the colour check passed
    QStringList fileExtensions;  // one per upload entry, in the same order
    QStringList uploadList;
};
// The "contents_write" form. Title, poster address and the upload list are
// percent-encoded here and go out as they are, so the site decodes them
// once back to the text; every other value goes out as typed.
QUrlQuery registrationForm(const CONTENT_DATA &content, const RegistrationParts &parts);

// Site's state text of a listed item to 3 (stopped), 2 (posted),
// 1 (pending) or 0.
int itemState(const QString &stateText);
// A decimal JSON string as a number; 0 for anything else.
int decimalField(const QJsonObject &item, const QString &key);

// A file index of the registration reply as decimal text: a whole JSON
// number, "0" for anything else.
QString fileIndexText(const QJsonValue &value);

// The image type part of an upload, from the file's suffix.
QString imageTypeForSuffix(const QString &suffix);

// The img element of an image reply ("address^name^a x b x width x height"
// as HTML or text); empty when the reply has not that form, when width or
// height is no whole number, or when the address is no http or https URL.
// Values are escaped for HTML.
QString imageElement(const QString &replyText);

// A plain-text reply that carries no message of the site: empty, or an
// HTML page (an error page of the server, say).
bool isUnreadableTextReply(const QString &replyText);

} // namespace morlith
