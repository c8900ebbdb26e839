#pragma once
// Readers of the update server's documents: reply test, loose JSON numbers
// and flags, parse-error text and URL path building.

#include "UpdateRecords.h"

#include <QJsonArray>
#include <QString>
#include <QUrl>

class QJsonObject;
class QJsonValue;
class QNetworkReply;
struct QJsonParseError;

// No network error and, when the reply carries a status, 200..299.
bool isReplyOk(QNetworkReply *reply);

// A decimal JSON string or a whole finite JSON number within 64 bits.
bool jsonToInt64(const QJsonValue &value, qint64 *result);

// A JSON bool, or a string "yes"/"true" (any case, blanks ignored) or "1".
bool jsonToBool(const QJsonValue &value);

// "JSON 해석 실패(offset): error text".
QString jsonErrorText(const QJsonParseError &error);

// The URL with "/" and `name` appended to its decoded path (the name is
// percent-encoded as needed; query and fragment are kept).
QUrl appendUrlPath(const QUrl &url, const QString &name);

// A document that must be one JSON object; on failure `error` holds
// jsonErrorText of the parse.
bool parseJsonObject(const QByteArray &data, QJsonObject *object, QString *error);

// The build number of the version document's channel (`beta`: the beta
// channel), 0..2147483647.
bool readBuildNumber(const QJsonObject &versionDocument, bool beta, int *build, QString *error);

// The manifest document: its "fileinfo" array, entries not yet validated.
bool parseManifestDocument(const QByteArray &data, QJsonArray *entries, QString *error);

// Validates one manifest entry for the installation folder `installDir`;
// the first rule broken gives its message.
bool parseManifestEntry(const QJsonObject &object, const QString &installDir, ManifestEntry *entry,
                        QString *error);
