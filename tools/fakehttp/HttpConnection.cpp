/*
 * Drives one client connection as a state machine: socket and timer signals enter it, and the
 * phase decides what arriving bytes mean. Bytes collect in a buffer that parseBuffered consumes
 * step by step, keeping partial input for the next readyRead. A complete request goes through
 * requestComplete to its handler, and play turns the reply into socket writes, at once or from
 * timers. Normal replies end in replyDone, which either closes the socket or returns to reading
 * heads. One request is answered at a time, so later bytes wait in the buffer meanwhile.
 */
#include "HttpConnection.h"

#include "ReasonPhrases.h"

#include <QTcpSocket>
#include <exception>

namespace fakehttp {

namespace {

constexpr int ThrottleTickMs = 50;

// Compares whole comma-separated items, so "Keep-Alive, Close" contains "close" but "closed" does
// not.
bool hasToken(const QByteArray &headerValue, const QByteArray &token)
{
    for (const QByteArray &item : headerValue.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool replyHas(const Reply &reply, const QByteArray &name)
{
    for (const auto &h : reply.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray replyHeader(const Reply &reply, const QByteArray &name)
{
    for (const auto &h : reply.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// Sizes are written in hex: 10 bytes with a chunkSize of 4 become chunks of 4, 4 and 2. Empty data
// yields nothing, and the ending zero chunk is left to the caller, which may want to omit it.
QByteArray chunkEncode(const QByteArray &data, int chunkSize)
{
    QByteArray out;
    // A step of 0 would never advance the loop below.
    const int step = qMax(1, chunkSize);
    for (int i = 0; i < data.size(); i += step) {
        const QByteArray piece = data.mid(i, step);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out;
}

} // namespace

// The limits are copied once here, so a later change in the shared state does not affect a
// connection already open.
HttpConnection::HttpConnection(QTcpSocket *socket_, ServerState *state_, QObject *parent)
    : QObject(parent), socket(socket_), state(state_), limits(state_->currentLimits())
{
    socket->setParent(this);
    idleTimer.setSingleShot(true);
    delayTimer.setSingleShot(true);
    throttleTimer.setInterval(ThrottleTickMs);
    connect(&idleTimer, &QTimer::timeout, this, [this] { socket->abort(); });
    connect(&throttleTimer, &QTimer::timeout, this, &HttpConnection::writeSlice);
    endlessTimer.setInterval(ThrottleTickMs);
    connect(&endlessTimer, &QTimer::timeout, this, &HttpConnection::feedEndlessBody);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // A pending delay or throttle must not write to the closed socket.
        phase = Phase::Closing;
        idleTimer.stop();
        delayTimer.stop();
        throttleTimer.stop();
        endlessTimer.stop();
        emit closed(this);
    });
    restartIdleTimer();
    // Bytes that arrived before readyRead was connected may not raise the signal again, so they
    // are fetched here.
    if (socket->bytesAvailable() > 0)
        readAvailable();
}

// Drops unsent output and closes at once, unlike disconnectFromHost, which sends what is queued
// first.
void HttpConnection::abort()
{
    idleTimer.stop();
    delayTimer.stop();
    throttleTimer.stop();
    endlessTimer.stop();
    socket->abort();
}

void HttpConnection::restartIdleTimer()
{
    if (limits.idleTimeoutMs > 0)
        idleTimer.start(limits.idleTimeoutMs);
}

void HttpConnection::readAvailable()
{
    // The socket is drained even when the bytes are then discarded. While a reply is in progress
    // they are kept, as they may begin the next request.
    const QByteArray data = socket->readAll();
    if (phase == Phase::Held || phase == Phase::Closing)
        return; // nothing more is answered on this connection
    buffer += data;
    if (phase != Phase::Answering) {
        restartIdleTimer();
        parseBuffered();
    }
}

// Each step returns false when the loop must stop: more bytes are needed, the request was
// rejected, or it has already been answered.
void HttpConnection::parseBuffered()
{
    for (;;) {
        switch (phase) {
        case Phase::Head:
            if (!parseHead())
                return;
            break;
        case Phase::Body:
            if (!takeExpectedBytes())
                return;
            // Leaves the loop even if the reply is finished already; replyDone schedules the
            // parsing of anything left in the buffer.
            requestComplete();
            return;
        case Phase::ChunkSize:
            if (!parseChunkSize())
                return;
            break;
        case Phase::ChunkData:
            if (!takeExpectedBytes())
                return;
            phase = Phase::ChunkEnd;
            break;
        case Phase::ChunkEnd:
            if (buffer.size() < 2)
                return;
            if (!buffer.startsWith("\r\n")) {
                reject(400);
                return;
            }
            buffer.remove(0, 2);
            phase = Phase::ChunkSize;
            break;
        case Phase::Trailer:
            if (!parseTrailer())
                return;
            requestComplete();
            return;
        case Phase::Answering:
        case Phase::Held:
        case Phase::Closing:
            return;
        }
    }
}

bool HttpConnection::takeExpectedBytes()
{
    // With 10 bytes expected and 15 buffered, 10 move to the body and 5 stay for whatever follows.
    const qint64 take = qMin<qint64>(remaining, buffer.size());
    current.body += buffer.left(int(take));
    buffer.remove(0, int(take));
    remaining -= take;
    return remaining <= 0;
}

bool HttpConnection::parseHead()
{
    // Blank lines before a request line are allowed between requests.
    while (buffer.startsWith("\r\n"))
        buffer.remove(0, 2);
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > limits.maxRequestBytes)
            reject(431);
        return false;
    }
    const QByteArray head = buffer.left(end);
    // The extra 4 bytes are the blank line's separator. For "GET / HTTP/1.1", "Host: a" and the
    // blank line, end is 23 and requestBytes starts at 27.
    buffer.remove(0, end + 4);
    requestBytes = end + 4;

    current = Request();
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Splitting keeps empty pieces, so a doubled space gives four parts and is refused as well.
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[2].startsWith("HTTP/")) {
        reject(400);
        return false;
    }
    current.method = requestLine[0];
    current.target = requestLine[1];
    current.version = requestLine[2];
    const int question = current.target.indexOf('?');
    // "/a?x=1" gives the path "/a" and the query "x=1"; target keeps the whole text.
    current.path = question < 0 ? current.target : current.target.left(question);
    current.query = question < 0 ? QByteArray() : current.target.mid(question + 1);
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const int colon = line.indexOf(':');
        // Refuses a line without a colon as well as one with an empty name.
        if (colon <= 0) {
            reject(400);
            return false;
        }
        current.headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
    }

    const QByteArray connection = current.header("Connection");
    // HTTP/1.1 stays open unless the client asks to close; other versions close unless it asks for
    // keep-alive.
    keepAlive = current.version == "HTTP/1.1" ? !hasToken(connection, "close")
                                              : hasToken(connection, "keep-alive");
    // A client that waits for this line before sending its body would otherwise stall until the
    // idle timer fires.
    if (hasToken(current.header("Expect"), "100-continue"))
        socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    // Chunked framing wins: a Content-Length beside it is not even read.
    if (hasToken(current.header("Transfer-Encoding"), "chunked")) {
        phase = Phase::ChunkSize;
        return true;
    }
    remaining = 0;
    if (current.hasHeader("Content-Length")) {
        bool ok = false;
        remaining = current.header("Content-Length").toLongLong(&ok);
        if (!ok || remaining < 0) {
            reject(400);
            return false;
        }
    }
    // Checks the announced length, so an oversized request is refused before its body is
    // collected.
    if (requestBytes + remaining > limits.maxRequestBytes) {
        reject(413);
        return false;
    }
    if (remaining == 0) {
        requestComplete();
        // False although the request succeeded: it has been handed on, so the parse loop must
        // stop.
        return false;
    }
    phase = Phase::Body;
    return true;
}

bool HttpConnection::parseChunkSize()
{
    const int end = buffer.indexOf("\r\n");
    if (end < 0)
        return false;
    QByteArray sizeText = buffer.left(end);
    buffer.remove(0, end + 2);
    const int semi = sizeText.indexOf(';'); // chunk extensions are ignored
    if (semi >= 0)
        sizeText.truncate(semi);
    bool ok = false;
    remaining = sizeText.trimmed().toLongLong(&ok, 16);
    if (!ok || remaining < 0) {
        reject(400);
        return false;
    }
    // Framing counts towards the limit too: "1a;x=1" adds 6 characters, 2 for the line end and 26
    // data bytes, 34 in all.
    requestBytes += end + 2 + remaining;
    if (requestBytes > limits.maxRequestBytes) {
        reject(413);
        return false;
    }
    phase = remaining == 0 ? Phase::Trailer : Phase::ChunkData;
    return true;
}

bool HttpConnection::parseTrailer()
{
    // Trailer fields are skipped up to the blank line that ends the request.
    for (;;) {
        const int end = buffer.indexOf("\r\n");
        if (end < 0)
            return false;
        // Each complete line is removed at once, so a trailer arriving in pieces resumes at the
        // first unfinished line.
        buffer.remove(0, end + 2);
        if (end == 0)
            return true;
    }
}

void HttpConnection::requestComplete()
{
    // Set before the handler runs, so bytes arriving from now on are only buffered. Stopping the
    // idle timer keeps a long delay or slow reply from being cut off.
    phase = Phase::Answering;
    idleTimer.stop();
    const Handler handler = state->record(current);
    Reply reply;
    // An exception must not escape into Qt's event loop, so a throwing handler becomes a 500
    // reply.
    try {
        reply = handler ? handler(current) : Reply::notFound();
    } catch (const std::exception &e) {
        reply = Reply::text(QByteArray("handler failed: ") + e.what(), 500);
    } catch (...) {
        reply = Reply::text("handler failed", 500);
    }
    state->notifyObserver(current, reply);
    if (reply.neverAnswer) {
        // The idle timer is already stopped, so the connection stays open until the client leaves
        // or abort() is called.
        phase = Phase::Held;
        buffer.clear();
        return;
    }
    if (reply.delayMs > 0) {
        // Removes the connection made for an earlier delayed reply, which would otherwise be
        // played again. The lambda holds its own copy of the reply because the local one is gone
        // when the timer fires.
        delayTimer.disconnect();
        connect(&delayTimer, &QTimer::timeout, this, [this, reply] { play(reply); });
        delayTimer.start(reply.delayMs);
    } else {
        play(reply);
    }
}

void HttpConnection::reject(int status)
{
    // From here readAvailable discards whatever the client still sends.
    phase = Phase::Closing;
    idleTimer.stop();
    buffer.clear();
    const QByteArray reason = reasonPhrase(status);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Length: " + QByteArray::number(reason.size())
                  + "\r\nConnection: close\r\n\r\n" + reason);
    socket->disconnectFromHost();
}

void HttpConnection::play(const Reply &reply)
{
    const bool headRequest = current.method == "HEAD";
    const bool bodyless = headRequest || reply.status == 204 || reply.status == 304
                          || (reply.status >= 100 && reply.status < 200);
    QByteArray body = bodyless ? QByteArray() : reply.body;
    bool truncated = false;
    if (reply.closeAfterBodyBytes >= 0 && reply.closeAfterBodyBytes < body.size()) {
        body.truncate(int(reply.closeAfterBodyBytes));
        truncated = true;
    }
    // Uses the full body's size, not the cut one: 100 bytes cut after 40 still announce 100, so
    // the client notices the loss. A HEAD reply likewise announces the length of the body it
    // leaves out.
    const qint64 announced = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
    // A reply that breaks off (early close, wrong length) ends the connection
    // without saying so, as a failing peer would.
    const bool brokenOff = truncated || (reply.declaredLength >= 0 && !reply.chunked
                                         && reply.declaredLength != body.size() && !bodyless);
    const bool replyAsksClose = hasToken(replyHeader(reply, "Connection"), "close");
    const bool endless = reply.endlessBody && !bodyless;
    // Without a length or chunk framing, only the closing of the connection tells the client where
    // the body ends.
    const bool endByClose = (reply.endByClose || (endless && reply.declaredLength < 0)) && !reply.chunked && !bodyless;
    closeWhenDone = !keepAlive || replyAsksClose || brokenOff || endByClose;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                      + (reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
    for (const auto &h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    // Headers set by the script win; the framing headers are added only where it gave none.
    if (reply.chunked) {
        if (!replyHas(reply, "Transfer-Encoding"))
            head += "Transfer-Encoding: chunked\r\n";
    } else if (!endByClose && !replyHas(reply, "Content-Length") && reply.status != 204 && reply.status != 304
               && !(reply.status >= 100 && reply.status < 200)) {
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    }
    if (closeWhenDone && !brokenOff && !replyAsksClose)
        head += "Connection: close\r\n";
    else if (!closeWhenDone && current.version == "HTTP/1.0" && !replyHas(reply, "Connection"))
        head += "Connection: keep-alive\r\n";
    head += "\r\n";

    // Encoding follows the cut, so closeAfterBodyBytes counts body bytes rather than framing.
    // Omitting the zero chunk makes a cut body visibly incomplete.
    if (reply.chunked && !bodyless) {
        body = chunkEncode(body, reply.chunkSize);
        if (!truncated && !endless)
            body += "0\r\n\r\n";
    }

    socket->write(head);
    if (endless) {
        socket->write(body);
        closeWhenDone = true;
        endlessChunked = reply.chunked;
        endlessLeft = reply.closeAfterBodyBytes >= 0 ? qMax<qint64>(0, reply.closeAfterBodyBytes - body.size()) : -1;
        if (reply.bytesPerSecond > 0) {
            endlessBytesPerTick = int(qMax<qint64>(1, qint64(reply.bytesPerSecond) * ThrottleTickMs / 1000));
            endlessTimer.start();
        } else {
            // Unthrottled, each time the socket reports progress the queue is topped up again.
            connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::feedEndlessBody);
        }
        feedEndlessBody();
        return;
    }
    if (reply.bytesPerSecond > 0 && !body.isEmpty()) {
        pendingBody = body;
        // 1000 bytes a second gives 50 per tick; a rate of 10 would round to 0 and never finish,
        // so it is raised to 1.
        bytesPerTick = qMax(1, reply.bytesPerSecond * ThrottleTickMs / 1000);
        // Started before the first slice because writeSlice stops it when that slice is also the
        // last; in the other order it would keep ticking and finish the reply again.
        throttleTimer.start();
        writeSlice();
        return;
    }
    socket->write(body);
    replyDone();
}

void HttpConnection::writeSlice()
{
    socket->write(pendingBody.left(bytesPerTick));
    pendingBody.remove(0, bytesPerTick);
    if (pendingBody.isEmpty()) {
        throttleTimer.stop();
        replyDone();
    }
}

// Keeps a little in the socket's queue, so an endless body costs the server
// no memory however slowly the client reads; throttled, one slice a tick.
void HttpConnection::feedEndlessBody()
{
    constexpr int SliceBytes = 64 * 1024;
    // A throttled call ignores the queue size and writes exactly one slice; an unthrottled one
    // fills the queue up to about 256 KiB.
    bool oneSlice = endlessBytesPerTick > 0;
    while (phase == Phase::Answering && socket->state() == QAbstractSocket::ConnectedState
           && (oneSlice || socket->bytesToWrite() < 4 * SliceBytes)) {
        qint64 size = oneSlice ? endlessBytesPerTick : SliceBytes;
        if (endlessLeft >= 0)
            size = qMin(size, endlessLeft);
        if (size <= 0) {
            endlessTimer.stop();
            phase = Phase::Closing;
            socket->disconnectFromHost(); // a cut body: no end marker
            return;
        }
        const QByteArray filler(int(size), ' ');
        // Passing the filler's own size as chunk size makes each slice a single chunk.
        socket->write(endlessChunked ? chunkEncode(filler, filler.size()) : filler);
        if (endlessLeft >= 0)
            endlessLeft -= size;
        oneSlice = false;
        if (endlessBytesPerTick > 0)
            return;
    }
}

void HttpConnection::replyDone()
{
    if (closeWhenDone) {
        phase = Phase::Closing;
        socket->disconnectFromHost(); // sends what is buffered, then closes
        return;
    }
    phase = Phase::Head;
    restartIdleTimer();
    // Queued rather than called directly, so a run of pipelined requests does not nest parse and
    // reply calls ever deeper on the stack.
    if (!buffer.isEmpty()) // a pipelined request
        QMetaObject::invokeMethod(this, &HttpConnection::parseBuffered, Qt::QueuedConnection);
}

} // namespace fakehttp
