/*
 * Turns server replies into checked values in stages: the text becomes one JSON object, its array
 * is taken out, then an element is judged on its own against the installation folder. The
 * functions share no state, and an output is written only after the last check has passed, so a
 * refused input leaves the caller's value as it was. The lenient number reader sits below the
 * stricter ones, which add their own ranges. An entry's verdict also depends on the disk, because
 * the containment test looks for links there.
 */
#include "ManifestFormat.h"

#include "PathSafety.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QRegularExpression>

#include <cmath>

bool isReplyOk(QNetworkReply *reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    // A redirect that was not followed finishes without a network error, so a 302 can only be
    // refused by its code.
    const int code = status.toInt();
    return code >= 200 && code <= 299;
}

bool jsonToInt64(const QJsonValue &value, qint64 *result)
{
    if (!result)
        return false;
    if (value.isString()) {
        bool ok = false;
        // The text must be a number as a whole: "12" passes, while "12.0", "0x10" and a value
        // beyond 64 bits clear `ok`. A string keeps all its digits, whereas a JSON number passes
        // through double below, which is exact up to 2^53.
        const qint64 number = value.toString().toLongLong(&ok, 10);
        if (!ok)
            return false;
        *result = number;
        return true;
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // 2^63 is exactly representable; anything at or above it is not a qint64.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0
            || d >= 9223372036854775808.0)
            return false;
        *result = static_cast<qint64>(d);
        return true;
    }
    return false;
}

bool jsonToBool(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    // Other types leave the text empty and so count as false: the string "1" is true, but the JSON
    // number 1 is not.
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text == QLatin1String("1");
}

QString jsonErrorText(const QJsonParseError &error)
{
    return QStringLiteral("JSON 해석 실패(%1): %2").arg(error.offset).arg(error.errorString());
}

QUrl appendUrlPath(const QUrl &url, const QString &name)
{
    // The path is decoded, extended and set again in decoded mode, so a "%" in the name is taken
    // literally and becomes "%25" instead of starting an escape.
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    QUrl result(url);
    result.setPath(path, QUrl::DecodedMode);
    return result;
}

bool parseJsonObject(const QByteArray &data, QJsonObject *object, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Valid JSON is not enough: a top-level array such as [1] is refused here too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !object) {
        if (error)
            *error = jsonErrorText(parseError);
        return false;
    }
    *object = document.object();
    return true;
}

bool readBuildNumber(const QJsonObject &versionDocument, bool beta, int *build, QString *error)
{
    const QString key = beta ? QStringLiteral("update_beta_version") : QStringLiteral("update_version");
    qint64 number = -1;
    // A missing key gives an undefined value, which jsonToInt64 refuses. The upper bound must be
    // tested before the cast: 2147483648 would not fit the int.
    if (!build || !jsonToInt64(versionDocument.value(key), &number) || number < 0 || number > 2147483647) {
        if (error)
            *error = QStringLiteral("서버 버전 값이 올바르지 않습니다.");
        return false;
    }
    *build = static_cast<int>(number);
    return true;
}

bool parseManifestDocument(const QByteArray &data, QJsonArray *entries, QString *error)
{
    QJsonObject document;
    if (!parseJsonObject(data, &document, error))
        return false;
    const QJsonValue fileinfo = document.value(QStringLiteral("fileinfo"));
    if (!fileinfo.isArray() || !entries) {
        if (error)
            *error = QStringLiteral("업데이트 목록에 fileinfo 배열이 없습니다.");
        return false;
    }
    *entries = fileinfo.toArray();
    return true;
}

bool parseManifestEntry(const QJsonObject &object, const QString &installDir, ManifestEntry *entry,
                        QString *error)
{
    if (!entry)
        return false;
    // Returns false in every case, so a broken rule can store its message and leave in one
    // statement.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };

    const QString filename = object.value(QStringLiteral("filename")).toString();

    static const QRegularExpression md5Pattern(QStringLiteral("^[0-9a-f]{32}$"));
    // Upper-case digits and outer blanks are accepted and stored in the normal form. Trimming also
    // matters to the pattern, whose "$" would match before a final newline.
    const QString checksum = object.value(QStringLiteral("checksum")).toString().trimmed().toLower();
    if (!md5Pattern.match(checksum).hasMatch())
        return fail(QStringLiteral("유효하지 않은 MD5 값입니다: %1").arg(filename));

    // The name is not trimmed like the folder: one with a trailing blank is refused, not altered.
    // A missing name arrives here as an empty string and fails as well.
    if (!isSafeFileName(filename))
        return fail(QStringLiteral("안전하지 않은 업데이트 파일명입니다: %1").arg(filename));

    QString folder = object.value(QStringLiteral("filepath")).toString().trimmed();
    // Must come before the ".." test, which splits at "/" alone: "a\..\b" would otherwise pass it
    // as one part.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.contains(QLatin1Char(':')) || folder.contains(QChar(0)) || hasDotDotComponent(folder))
        return fail(QStringLiteral("안전하지 않은 업데이트 경로입니다: %1").arg(folder));

    // A leading slash means the installation folder, not the root of the disk: "/bin" becomes
    // "bin".
    while (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    // "." names the installation folder itself, as an empty folder does.
    if (folder == QLatin1String("."))
        folder.clear();
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!isSafeFileName(part))
            return fail(QStringLiteral("안전하지 않은 업데이트 경로 요소입니다: %1").arg(part));
    }

    // Doubled and final slashes were skipped by the split above and are removed here: "bin//x/"
    // becomes "bin/x".
    folder = QDir::cleanPath(folder);
    if (folder == QLatin1String("."))
        folder.clear();

    const QString relative = folder.isEmpty() ? filename : folder + QLatin1Char('/') + filename;
    QString normalized;
    if (!normalizeRelativePath(relative, &normalized))
        return fail(QStringLiteral("업데이트 내부 작업 경로는 대상으로 사용할 수 없습니다: %1").arg(relative));

    // The text rules have passed by now; what this adds is the look at the disk, which finds a
    // link among the folders on the way to the target.
    const QString target = QDir::cleanPath(installDir + QLatin1Char('/') + normalized);
    if (!isInsideFolder(installDir, target))
        return fail(QStringLiteral("설치 디렉터리 밖의 경로는 업데이트할 수 없습니다: %1").arg(target));

    // -1 stands for "no size given". A missing or null size keeps it, but a size that is present
    // and unusable refuses the entry.
    qint64 size = -1;
    const QJsonValue sizeValue = object.value(QStringLiteral("size"));
    if (!sizeValue.isUndefined() && !sizeValue.isNull()) {
        if (!jsonToInt64(sizeValue, &size) || size < 0)
            return fail(QStringLiteral("유효하지 않은 파일 크기입니다: %1").arg(filename));
    }

    ManifestEntry result;
    result.filename = filename;
    result.filepath = folder;
    result.checksum = checksum;
    result.target = target;
    result.size = size;
    result.run = jsonToBool(object.value(QStringLiteral("run")));
    // Waiting has no meaning without running, so `runwait` is true only together with `run`.
    result.runwait = result.run && jsonToBool(object.value(QStringLiteral("runwait")));
    result.runarg = object.value(QStringLiteral("runarg")).toString();
    *entry = result;
    return true;
}
