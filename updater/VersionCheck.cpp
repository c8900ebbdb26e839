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
#include <QTimer>
#include <QUrlQuery>

namespace {

// Resolves a path against the address configured for the update service.
QUrl updateHostUrl(const QString &path)
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Update), path);
}

// The version document and the manifest are read whole when they have
// come: one longer than the bound (announced or received) is broken off,
// and the check fails as for any failed request.
void boundDocumentReply(QNetworkReply *reply)
{
    const qint64 bound = ImplementationConfig::instance().maxReplyBytes();
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, bound](qint64 received, qint64 total) {
        if (received <= bound && total <= bound)
            return;
        QObject::disconnect(reply, &QNetworkReply::downloadProgress, reply, nullptr);
        qWarning().noquote() << "update document" << reply->url().path() << "broken off: longer than" << bound
                             << "bytes";
        // Aborted from the event loop: abort() emits finished at once, and
        // the check's reply handler may open a message box.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

} // namespace

QNetworkRequest Updater::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    // Bypasses the local cache, so that an old version document cannot hide a new build.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are followed, but not from https down to http.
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
    boundDocumentReply(reply);
    currentReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onVersionReply(reply); });
}

void Updater::takeCheckReply(QNetworkReply *reply, void (Updater::*parse)(const QByteArray &),
                             const QString &failureText)
{
    // The body and the error text are copied out before the reply is released, because the parser
    // runs after that.
    const QByteArray body = reply->readAll();
    const bool current = reply == currentReply;
    if (current)
        currentReply = nullptr;
    const bool ok = isReplyOk(reply);
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // A stale reply is still released, but it neither continues the run nor reports a failure.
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

// Moves the run from the version document to the manifest. Malformed JSON or a missing build
// number ends in failCheck, and build and baseUrl then keep their former values.
void Updater::parseVersion(const QByteArray &data)
{
    QString error;
    QJsonObject document;
    if (!parseJsonObject(data, &document, &error)) {
        failCheck(error);
        return;
    }
    const QString beta = settings.value(QStringLiteral("beta"), QStringLiteral("N")).toString();
    // Writing the value back creates the setting with "N" when it was absent. Only "Y", in either
    // case, asks for the beta number below.
    settings.setValue(QStringLiteral("beta"), beta);
    int number = 0;
    if (!readBuildNumber(document, beta.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0, &number, &error)) {
        failCheck(error);
        return;
    }
    build = number;
    // Each build has its own folder: build 123 gives "/yomdar/update/123", and requestManifest
    // then asks for "fileinfo.json" in it.
    baseUrl = appendUrlPath(updateHostUrl(QStringLiteral("/yomdar/update")), QString::number(build));
    requestManifest();
}

void Updater::requestManifest()
{
    QNetworkReply *reply = network.get(makeRequest(appendUrlPath(baseUrl, QStringLiteral("fileinfo.json"))));
    boundDocumentReply(reply);
    currentReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onManifestReply(reply); });
}

void Updater::onManifestReply(QNetworkReply *reply)
{
    takeCheckReply(reply, &Updater::parseManifest, QStringLiteral("업데이트 목록을 가져오지 못했습니다: %1"));
}

// Stores the entries only after the whole document has parsed, then starts the entry loop at index
// 0. Single entries are not validated here; parseEntry does that.
void Updater::parseManifest(const QByteArray &data)
{
    QString error;
    QJsonArray entries;
    if (!parseManifestDocument(data, &entries, &error)) {
        failCheck(error);
        return;
    }
    manifestEntries = entries;
    nextIndex = 0;
    // Replaces the busy indicator with one step for each entry: 12 entries give a range of 0 to
    // 12.
    ui->updateProgress->setRange(0, manifestEntries.size());
    ui->updateProgress->setValue(0);
    // Queued so that control returns to the event loop and the bar can repaint before the first
    // entry.
    QTimer::singleShot(0, this, &Updater::processNextEntry);
}

// Supplies the installation folder against which the entry's target is formed; it changes no
// member, and the result and the error text go to the caller's objects.
bool Updater::parseEntry(const QJsonObject &object, ManifestEntry *entry, QString *error) const
{
    return parseManifestEntry(object, installDir, entry, error);
}
