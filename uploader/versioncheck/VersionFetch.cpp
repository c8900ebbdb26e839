#include "VersionFetch.h"

#include "ImplementationConfig.h"

#include <QEventLoop>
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

QByteArray fetchVersionDocument(QNetworkAccessManager &manager, const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    QByteArray body;
    if (timedOut)
        qWarning() << "version document: no answer within" << timeoutMs << "ms from" << url.host();
    else if (reply->error() != QNetworkReply::NoError)
        qWarning() << "version document:" << reply->errorString();
    else
        body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace versioncheck
