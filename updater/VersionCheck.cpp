// The version document and the build's manifest: requests, replies, parsing
// and the validation of one manifest entry.

#include "Updater.h"

#include "ImplementationConfig.h"
#include "ManifestFormat.h"
#include "PathSafety.h"
#include "UpdaterUi.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProgressBar>
#include <QRandomGenerator64>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace {

QUrl updateHostUrl(const QString &path)
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Update), path);
}

} // namespace

QNetworkRequest Updater::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    return request;
}

void Updater::requestVersion()
{
    QUrl url = updateHostUrl(QStringLiteral("/yomdar/version.json"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("rand"), QString::number(QRandomGenerator64::global()->generate()));
    url.setQuery(query);
    QNetworkReply *reply = network.get(makeRequest(url));
    currentReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onVersionReply(reply); });
}

void Updater::takeCheckReply(QNetworkReply *reply, void (Updater::*parse)(const QByteArray &),
                             const QString &failureText)
{
    const QByteArray body = reply->readAll();
    const bool current = reply == currentReply;
    if (current)
        currentReply = nullptr;
    const bool ok = isReplyOk(reply);
    const QString errorText = reply->errorString();
    reply->deleteLater();
    if (!current)
        return;
    if (ok)
        (this->*parse)(body);
    else
        failCheck(failureText.arg(errorText));
}

void Updater::onVersionReply(QNetworkReply *reply)
{
    takeCheckReply(reply, &Updater::parseVersion, QStringLiteral("버전 정보를 가져오지 못했습니다: %1"));
}

void Updater::parseVersion(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        failCheck(jsonErrorText(error));
        return;
    }
    const QString beta = settings.value(QStringLiteral("beta"), QStringLiteral("N")).toString();
    settings.setValue(QStringLiteral("beta"), beta);
    const QString key = beta.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("update_beta_version")
        : QStringLiteral("update_version");

    qint64 number = -1;
    if (!jsonToInt64(document.object().value(key), &number) || number < 0 || number > 2147483647) {
        failCheck(QStringLiteral("서버 버전 값이 올바르지 않습니다."));
        return;
    }
    build = static_cast<int>(number);
    baseUrl = appendUrlPath(updateHostUrl(QStringLiteral("/yomdar/update")), QString::number(build));
    requestManifest();
}

void Updater::requestManifest()
{
    QNetworkReply *reply = network.get(makeRequest(appendUrlPath(baseUrl, QStringLiteral("fileinfo.json"))));
    currentReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onManifestReply(reply); });
}

void Updater::onManifestReply(QNetworkReply *reply)
{
    takeCheckReply(reply, &Updater::parseManifest, QStringLiteral("업데이트 목록을 가져오지 못했습니다: %1"));
}

void Updater::parseManifest(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        failCheck(jsonErrorText(error));
        return;
    }
    const QJsonValue fileinfo = document.object().value(QStringLiteral("fileinfo"));
    if (!fileinfo.isArray()) {
        failCheck(QStringLiteral("업데이트 목록에 fileinfo 배열이 없습니다."));
        return;
    }
    manifestEntries = fileinfo.toArray();
    nextIndex = 0;
    ui->updateProgress->setRange(0, manifestEntries.size());
    ui->updateProgress->setValue(0);
    QTimer::singleShot(0, this, &Updater::processNextEntry);
}

bool Updater::parseEntry(const QJsonObject &object, ManifestEntry *entry, QString *error) const
{
    if (!entry)
        return false;
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };

    const QString filename = object.value(QStringLiteral("filename")).toString();

    static const QRegularExpression md5Pattern(QStringLiteral("^[0-9a-f]{32}$"));
    const QString checksum = object.value(QStringLiteral("checksum")).toString().trimmed().toLower();
    if (!md5Pattern.match(checksum).hasMatch())
        return fail(QStringLiteral("유효하지 않은 MD5 값입니다: %1").arg(filename));

    if (!isSafeFileName(filename))
        return fail(QStringLiteral("안전하지 않은 업데이트 파일명입니다: %1").arg(filename));

    QString folder = object.value(QStringLiteral("filepath")).toString().trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.contains(QLatin1Char(':')) || folder.contains(QChar(0)) || hasDotDotComponent(folder))
        return fail(QStringLiteral("안전하지 않은 업데이트 경로입니다: %1").arg(folder));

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

    folder = QDir::cleanPath(folder);
    if (folder == QLatin1String("."))
        folder.clear();

    const QString relative = folder.isEmpty() ? filename : folder + QLatin1Char('/') + filename;
    QString normalized;
    if (!normalizeRelativePath(relative, &normalized))
        return fail(QStringLiteral("업데이트 내부 작업 경로는 대상으로 사용할 수 없습니다: %1").arg(relative));

    const QString target = QDir::cleanPath(installDir + QLatin1Char('/') + normalized);
    if (!isInsideInstallDir(target))
        return fail(QStringLiteral("설치 디렉터리 밖의 경로는 업데이트할 수 없습니다: %1").arg(target));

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
    result.runwait = result.run && jsonToBool(object.value(QStringLiteral("runwait")));
    result.runarg = object.value(QStringLiteral("runarg")).toString();
    *entry = result;
    return true;
}
