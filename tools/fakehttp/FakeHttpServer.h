#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests and
// for the local stand-in site. It runs on its own thread, so code under test
// may spin nested event loops on the GUI thread while it waits for a reply.
// Requests are routed by method and path to scripted replies or handlers,
// and every request is recorded. Bounded in connection count, request size
// and idle time, so a test can never leave it running away.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class QTextCodec;

namespace fakehttp {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using FieldList = QList<QPair<QString, QString>>;

struct MultipartPart {
    HeaderList headers;      // in order, as sent
    QByteArray name;         // from Content-Disposition
    QByteArray fileName;     // from Content-Disposition; empty when absent
    bool hasFileName = false;
    QByteArray contentType;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

struct Request {
    QByteArray method;       // "GET", "POST", ...
    QByteArray target;       // raw request target: path and query
    QByteArray path;         // target before "?", still percent-encoded
    QByteArray query;        // after "?", raw
    QByteArray version;      // "HTTP/1.1"
    HeaderList headers;      // in order, names as sent
    QByteArray body;         // raw body (chunked bodies are joined)

    // First header of that name, compared ignoring case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Cookie header parsed into name/value pairs, in order.
    QList<QPair<QByteArray, QByteArray>> cookies() const;

    // application/x-www-form-urlencoded body decoded as a PHP server does
    // ("+" is a blank, %XX bytes), in order with duplicates kept. Bytes are
    // decoded with `codec` (UTF-8 when null).
    FieldList formFields(QTextCodec *codec = nullptr) const;
    // First value of a form field; empty when absent.
    QString formValue(const QString &name, QTextCodec *codec = nullptr) const;
    // The query string decoded the same way.
    FieldList queryFields(QTextCodec *codec = nullptr) const;
    QString queryValue(const QString &name, QTextCodec *codec = nullptr) const;
    // multipart/form-data parts in order (boundary from Content-Type).
    QList<MultipartPart> multipartParts() const;
};

// Decodes one urlencoded string as PHP does.
FieldList decodeUrlEncoded(const QByteArray &text, QTextCodec *codec = nullptr);

struct Reply {
    int status = 200;
    QByteArray reason;              // default reason phrase for the status when empty
    HeaderList headers;             // sent in order; Content-Length is added unless chunked
    QByteArray body;
    bool chunked = false;           // Transfer-Encoding: chunked
    int chunkSize = 1024;
    int delayMs = 0;                // wait before anything is sent
    int bytesPerSecond = 0;         // throttle the body (0 = as fast as possible)
    bool neverAnswer = false;       // read the request, then send nothing (until the server stops)
    qint64 closeAfterBodyBytes = -1; // close the connection after that many body bytes (>= 0)
    qint64 declaredLength = -1;     // Content-Length to announce instead of body.size() (short bodies)
    bool endByClose = false;        // no length at all: the body ends when the connection closes
    bool endlessBody = false;       // after the body, blanks without end (chunked, or with no length unless
                                    // declaredLength is set) until the client leaves or the server stops;
                                    // throttled by bytesPerSecond, cut by closeAfterBodyBytes

    Reply &header(const QByteArray &name, const QByteArray &value);
    static Reply text(const QByteArray &body, int status = 200,
                      const QByteArray &contentType = "text/plain; charset=utf-8");
    static Reply json(const QByteArray &body, int status = 200);
    static Reply redirect(const QByteArray &location, int status = 302);
    static Reply notFound();
};

using Handler = std::function<Reply(const Request &)>;
// Called on the server's thread for each request once its reply was chosen.
using RequestObserver = std::function<void(const Request &, const Reply &)>;

class Server {
public:
    Server();
    ~Server();                       // stops the thread and closes every connection
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Listens on 127.0.0.1 (port 0 = ephemeral). Returns false on failure.
    bool start(quint16 port = 0);
    void stop();                     // not from a handler (it waits for the server's thread)
    quint16 port() const;
    QString origin() const;          // "http://127.0.0.1:<port>"
    QString url(const QString &pathAndQuery) const; // origin() + pathAndQuery

    // Routes are matched by method (case-sensitive, "*" for any) and exact
    // path (without query; "*" at the end matches a prefix). Later routes
    // replace earlier ones with the same method and path. Handlers run on the
    // server's thread.
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void route(const QByteArray &method, const QByteArray &path, const Reply &reply);
    void clearRoutes();
    // Used when no route matches; default: 404.
    void setFallback(Handler handler);

    // Recorded requests, in arrival order.
    QList<Request> requests() const;
    QList<Request> requestsTo(const QByteArray &path) const;
    int requestCount() const;
    Request lastRequest() const;
    void clearRequests();
    // Blocks the calling thread (processing its events) until at least `count`
    // requests were recorded or `timeoutMs` passed.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    // Limits (defaults: 256 open connections, 64 MiB per request, 30 s idle,
    // 100000 recorded requests). Connections beyond the count are closed at
    // once; a larger request gets 413 (431 for its head) and a close; a
    // connection that waits that long for a request is closed (one held by
    // neverAnswer stays until the client leaves or the server stops); the
    // oldest recorded requests are dropped. Changes reach open connections
    // only for the count and the recording.
    void setLimits(int maxConnections, qint64 maxRequestBytes, int idleTimeoutMs, int maxRecorded);

    // Sees every request with the reply chosen for it (e.g. to log it).
    void setRequestObserver(RequestObserver observer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fakehttp
