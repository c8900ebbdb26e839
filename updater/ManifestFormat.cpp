#include "ManifestFormat.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkReply>

#include <cmath>

bool isReplyOk(QNetworkReply *reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    const int code = status.toInt();
    return code >= 200 && code <= 299;
}

bool jsonToInt64(const QJsonValue &value, qint64 *result)
{
    if (!result)
        return false;
    if (value.isString()) {
        bool ok = false;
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
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    QUrl result(url);
    result.setPath(path, QUrl::DecodedMode);
    return result;
}
