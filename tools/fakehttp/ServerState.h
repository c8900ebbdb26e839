#pragma once
// State shared between the test's thread and the server's thread: routes,
// limits and the recorded requests. Every member is guarded by `mutex`.

#include "FakeHttpServer.h"

#include <QMutex>
#include <QWaitCondition>

namespace fakehttp {

struct Route {
    QByteArray method;
    QByteArray path;
    Handler handler;
};

struct Limits {
    int maxConnections = 256;
    qint64 maxRequestBytes = 64 * 1024 * 1024;
    int idleTimeoutMs = 30000;
    int maxRecorded = 100000;
};

struct ServerState {
    mutable QMutex mutex;
    QWaitCondition recorded;     // signalled after each recorded request
    QList<Route> routes;
    Handler fallback;
    Limits limits;
    QList<Request> requests;
    qint64 requestsSinceClear = 0; // keeps counting after old requests are dropped
    RequestObserver observer;

    Limits currentLimits() const;
    // Records the request and returns the handler that answers it.
    Handler record(const Request &request);
    void notifyObserver(const Request &request, const Reply &reply);
};

} // namespace fakehttp
