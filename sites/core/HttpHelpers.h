#pragma once
// Synchronous request helpers. Each sends one request on the given manager,
// waits for that reply's end in a local event loop (all of the program's
// events are delivered meanwhile) and returns the reply body as text. No
// error is reported: a failed, refused or timed-out request gives whatever
// body arrived, usually an empty string. Every request bypasses the HTTP
// cache and has a transfer time limit (httpTransferTimeoutMs). A reply body
// longer than ImplementationConfig::maxReplyBytes() ([network]
// max_reply_bytes) breaks the request off and gives an empty string, which
// callers read as an unreadable reply.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

// GET with the form content type and the old browser user agent; UTF-8 reply.
QString httpGet(QNetworkAccessManager *manager, const QUrl &url);

// POST of the device's contents with the caller's request (URL and headers);
// UTF-8 reply. The network layer may still read the body after the reply has
// finished (a reply that ends by closing its connection): the device must
// outlive the reply, which is deleted later.
QString httpPost(QNetworkAccessManager *manager, QNetworkRequest &request, QIODevice *body);
// The same with a body that becomes the reply's child, so that it lives
// exactly as long as the reply.
QString httpPost(QNetworkAccessManager *manager, QNetworkRequest &request,
                 std::unique_ptr<QIODevice> body);

// POST of a multipart body, which becomes the reply's child. An empty
// referer sends no Referer header; an empty user agent sends the old browser
// string. The reply is decoded as local 8-bit when local8Bit is true.
QString httpPostMultipart(QNetworkAccessManager *manager, const QUrl &url,
                          QHttpMultiPart *multipart, const QString &referer,
                          bool local8Bit, const QString &userAgent);

// POST of an already encoded (ASCII) EUC-KR form text; UTF-8 reply.
QString httpPostEucKrForm(QNetworkAccessManager *manager, const QUrl &url, QString body);

// POST of a form in fully encoded form, with "+" in keys and values sent as
// "%2B" so that form servers do not read it as a blank; UTF-8 reply.
QString httpPostForm(QNetworkAccessManager *manager, const QUrl &url, QUrlQuery form);

// httpPostForm with the reply decoded as local 8-bit.
QString httpPostFormLocal8Bit(QNetworkAccessManager *manager, const QUrl &url, QUrlQuery form);

// The message shown when a site's reply cannot be read (an error page, broken
// JSON, an empty body) and so carries no message of its own.
QString unreadableReplyMessage();

// Transfer time limit of every request (default 30000 ms).
int httpTransferTimeoutMs();
void setHttpTransferTimeoutMs(int milliseconds);

// User agents the sites expect.
extern const char *const OldBrowserUserAgent;
extern const char *const NewBrowserUserAgent;
