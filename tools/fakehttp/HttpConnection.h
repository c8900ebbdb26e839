#pragma once
// One client connection on the server's thread: reads requests (with a
// Content-Length or chunked body), records them, and plays the scripted
// reply, including its delay, throttle and early-close behaviour.

#include "ServerState.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace fakehttp {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, ServerState *state, QObject *parent);
    void abort();

signals:
    void closed(HttpConnection *connection);

private:
    enum class Phase { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Answering, Held, Closing };

    void readAvailable();
    void parseBuffered();
    bool parseHead();
    bool parseChunkSize();
    // Moves buffered body or chunk bytes into the request, up to `remaining`;
    // true once all of them have come.
    bool takeExpectedBytes();
    bool parseTrailer();
    void requestComplete();
    void reject(int status);
    void play(const Reply &reply);
    void writeSlice();
    void feedEndlessBody();
    void replyDone();
    void restartIdleTimer();

    QTcpSocket *socket;
    ServerState *state;
    Limits limits;
    Phase phase = Phase::Head;
    QByteArray buffer;
    Request current;
    qint64 remaining = 0;        // body or chunk bytes still expected
    qint64 requestBytes = 0;
    bool keepAlive = true;

    QByteArray pendingBody;      // throttled body bytes not yet written
    int bytesPerTick = 0;
    bool closeWhenDone = false;
    bool endlessChunked = false;
    qint64 endlessLeft = -1;     // bytes until an endless body is cut; -1: never
    int endlessBytesPerTick = 0; // 0: as fast as the client reads
    QTimer endlessTimer;
    QTimer idleTimer;
    QTimer delayTimer;
    QTimer throttleTimer;
};

} // namespace fakehttp
