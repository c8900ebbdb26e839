/*
 * Builds the addresses on the update host and fetches the version document in one blocking call.
 * httpGet hands back only text, so the fetch listens to the manager for the reply's error and lets
 * a timer abort the request; both work because httpGet runs an event loop while it waits. A
 * timeout and an error both end as empty bytes and differ only in the logged warning.
 */
#include "VersionFetch.h"

#include "HttpHelpers.h"
#include "ImplementationConfig.h"

#include <QAtomicInt>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtDebug>

namespace versioncheck {

QUrl versionDocumentUrl()
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Update),
                                                QStringLiteral("/yomdar/version.json"));
}

QUrl installerUrl()
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Update),
                                                QStringLiteral("/yomdar/tarvex_ym_setup.exe"));
}

namespace {
QAtomicInt fetchTimeout(DefaultFetchTimeoutMs);
} // namespace

int fetchTimeoutMs()
{
    return fetchTimeout.loadRelaxed();
}

// Zero and negative waits become 1 ms.
void setFetchTimeoutMs(int milliseconds)
{
    fetchTimeout.storeRelaxed(qMax(1, milliseconds));
}

QByteArray fetchVersionDocument(QNetworkAccessManager &manager, const QUrl &url, int timeoutMs)
{
    // The shared GET helper sends the request (its headers, cache bypass and
    // transfer limit); around it, this fetch follows safe redirects, learns
    // how the reply ended and bounds the whole wait.
    const QNetworkRequest::RedirectPolicy callerPolicy = manager.redirectPolicy();
    // The policy belongs to the manager and would outlast this call, so the caller's is put back
    // after the request.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    // The lambda refers to locals of this call, so it must be disconnected before they go out of
    // scope.
    const QMetaObject::Connection outcome = QObject::connect(
        &manager, &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
            error = reply->error();
            errorText = reply->errorString();
        });
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        // httpGet keeps its reply to itself, but the reply is a child of the manager and is found
        // there. Aborting it emits finished, which ends the wait.
        for (QNetworkReply *reply : manager.findChildren<QNetworkReply *>()) {
            if (!reply->isFinished())
                reply->abort();
        }
    });
    deadline.start(timeoutMs);
    const QString text = httpGet(&manager, url);
    deadline.stop();
    QObject::disconnect(outcome);
    manager.setRedirectPolicy(callerPolicy);

    // Tested before `error`, because the abort itself also records an error there.
    if (timedOut) {
        qWarning() << "version document: no answer within" << timeoutMs << "ms from" << url.host();
        return QByteArray();
    }
    if (error != QNetworkReply::NoError) {
        qWarning() << "version document:" << errorText;
        return QByteArray();
    }
    return text.toUtf8();
}

} // namespace versioncheck
