#include "HttpHelpers.h"

#include "FormEncoding.h"
#include "ImplementationConfig.h"
#include "LocalCodePage.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtDebug>

const char *const OldBrowserUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; WOW64; Trident/4.0; SLCC1)";
const char *const NewBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";

namespace {

// Milliseconds. Atomic, so that threads can read and set it without a lock; relaxed access is
// enough because no other data is published through it.
QAtomicInt transferTimeout(30000);

const char *const Utf8FormType = "application/x-www-form-urlencoded; charset=UTF-8";
const char *const EucKrFormType = "application/x-www-form-urlencoded; charset=EUC-KR";

enum class Decoding { Utf8, Local8Bit };

// Cache bypass and the transfer time limit that every request carries; a
// limit the caller chose is kept.
void prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Zero is Qt's value for "no limit". The limit is written into the request itself, so a caller
    // that posts the same request object again keeps the limit of its first use, even if the
    // shared one has changed since.
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(transferTimeout.loadRelaxed());
}

QNetworkRequest formRequest(const QUrl &url, const char *contentType, const char *userAgent)
{
    QNetworkRequest request(url);
    prepare(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(contentType));
    request.setRawHeader("User-Agent", userAgent);
    return request;
}

// Waits for this reply's own end (never for another reply of the manager,
// which a nested loop may finish first), then reads and frees it.
// The body is collected as it arrives, so that a request that ends by its
// time limit still gives the text read so far. A body longer than the
// bound (announced or received) breaks the request off and gives nothing:
// a cut reply could still read as a whole one.
QString finish(QNetworkReply *reply, Decoding decoding)
{
    const qint64 bound = ImplementationConfig::instance().maxReplyBytes();
    QByteArray bytes;
    bool tooLong = false;
    const auto breakOffBeyondBound = [reply, bound, &bytes, &tooLong] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (bytes.size() > bound || (announced.isValid() && announced.toLongLong() > bound)) {
            tooLong = true;
            bytes.clear();
            reply->abort();
        }
    };
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, breakOffBeyondBound);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [reply, &bytes, &tooLong, breakOffBeyondBound] {
            if (tooLong)
                return;
            bytes += reply->readAll();
            breakOffBeyondBound();
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    reply->deleteLater();
    if (!tooLong && reply->isOpen()) { // an aborted reply is closed
        bytes += reply->readAll();
        tooLong = bytes.size() > bound;
    }
    if (tooLong) {
        qWarning().noquote() << "reply of" << reply->url().toDisplayString() << "broken off: longer than"
                             << bound << "bytes";
        return QString();
    }
    return decoding == Decoding::Local8Bit ? codepage::fromLocal8Bit(bytes)
                                           : QString::fromUtf8(bytes);
}

QString postFormBody(QNetworkAccessManager *manager, const QUrl &url, const QUrlQuery &form,
                     Decoding decoding)
{
    QNetworkRequest request = formRequest(url, Utf8FormType, NewBrowserUserAgent);
    return finish(manager->post(request, encodeFormBody(form)), decoding);
}

} // namespace

int httpTransferTimeoutMs()
{
    return transferTimeout.loadRelaxed();
}

void setHttpTransferTimeoutMs(int milliseconds)
{
    // The lower bound of 1 keeps the limit switched on: 0 would mean no limit to Qt, so setting 0
    // or -5 stores 1 ms.
    transferTimeout.storeRelaxed(qMax(1, milliseconds));
}

QString httpGet(QNetworkAccessManager *manager, const QUrl &url)
{
    const QNetworkRequest request = formRequest(url, Utf8FormType, OldBrowserUserAgent);
    return finish(manager->get(request), Decoding::Utf8);
}

QString httpPost(QNetworkAccessManager *manager, QNetworkRequest &request, QIODevice *body)
{
    prepare(request);
    return finish(manager->post(request, body), Decoding::Utf8);
}

QString httpPost(QNetworkAccessManager *manager, QNetworkRequest &request,
                 std::unique_ptr<QIODevice> body)
{
    prepare(request);
    // The request is started with the device still owned by the unique_ptr; ownership moves to the
    // reply only once the reply exists to take it.
    QNetworkReply *reply = manager->post(request, body.get());
    body.release()->setParent(reply);
    return finish(reply, Decoding::Utf8);
}

QString httpPostMultipart(QNetworkAccessManager *manager, const QUrl &url,
                          QHttpMultiPart *multipart, const QString &referer,
                          bool local8Bit, const QString &userAgent)
{
    QNetworkRequest request(url);
    prepare(request);
    request.setRawHeader("Accept",
                         "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                         "application/x-shockwave-flash, */*");
    request.setRawHeader("Accept-Language", "ko");
    request.setRawHeader("User-Agent",
                         userAgent.isEmpty() ? QByteArray(OldBrowserUserAgent) : userAgent.toUtf8());
    // Header values are raw bytes, so the referer has to be put into an encoding here; it uses the
    // local code page, while the user agent above goes out as UTF-8.
    if (!referer.isEmpty())
        request.setRawHeader("Referer", codepage::toLocal8Bit(referer));
    QNetworkReply *reply = manager->post(request, multipart);
    // The body lives exactly as long as the reply.
    multipart->setParent(reply);
    return finish(reply, local8Bit ? Decoding::Local8Bit : Decoding::Utf8);
}

QString httpPostEucKrForm(QNetworkAccessManager *manager, const QUrl &url, QString body)
{
    const QNetworkRequest request = formRequest(url, EucKrFormType, OldBrowserUserAgent);
    // The body bypasses encodeFormBody because its escapes are already made. For ASCII text toUtf8
    // changes no byte, so "%b0" is sent exactly so.
    return finish(manager->post(request, body.toUtf8()), Decoding::Utf8);
}

QString httpPostForm(QNetworkAccessManager *manager, const QUrl &url, QUrlQuery form)
{
    return postFormBody(manager, url, form, Decoding::Utf8);
}

QString httpPostFormLocal8Bit(QNetworkAccessManager *manager, const QUrl &url, QUrlQuery form)
{
    return postFormBody(manager, url, form, Decoding::Local8Bit);
}

QString unreadableReplyMessage()
{
    return QStringLiteral("사이트의 응답을 읽을 수 없습니다. 잠시 후 다시 시도해 주세요.");
}
