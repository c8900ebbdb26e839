/*
 * Hands each request to a scripted handler and records it, with one mutex guarding the state
 * shared by the callers' threads and the server's thread. start() creates that thread and builds
 * the ServerCore on it; stop() deletes the core there before it ends the thread. For a request,
 * record() stores it and picks the handler, and notifyObserver() later reports the chosen reply.
 * Handlers and the observer are copied out and called without the lock, so they may themselves use
 * functions that take it.
 */
#include "FakeHttpServer.h"

#include "ServerCore.h"
#include "ServerState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace fakehttp {

// ---- Reply ----

Reply &Reply::header(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing, so a repeated name is sent twice. Returning the reply allows
    // chained calls.
    headers.append(qMakePair(name, value));
    return *this;
}

Reply Reply::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", contentType);
    return r;
}

Reply Reply::json(const QByteArray &body, int status)
{
    return text(body, status, "application/json; charset=utf-8");
}

Reply Reply::redirect(const QByteArray &location, int status)
{
    Reply r;
    r.status = status;
    r.header("Location", location);
    return r;
}

Reply Reply::notFound()
{
    return text("Not Found", 404);
}

// ---- shared state ----

Limits ServerState::currentLimits() const
{
    QMutexLocker lock(&mutex);
    return limits;
}

namespace {

// Exact paths win over prefixes, longer prefixes over shorter ones, a named
// method over "*"; among equals the route added last wins.
int matchScore(const Route &route, const Request &request)
{
    if (route.method != "*" && route.method != request.method)
        return -1;
    int score;
    if (route.path.endsWith('*')) {
        const QByteArray prefix = route.path.left(route.path.size() - 1);
        if (!request.path.startsWith(prefix))
            return -1;
        score = prefix.size() * 2;
    } else {
        if (route.path != request.path)
            return -1;
        // Far above what a prefix of realistic length can reach, so an exact path wins.
        score = 1 << 28;
    }
    return score + (route.method == "*" ? 0 : 1);
}

} // namespace

Handler ServerState::record(const Request &request)
{
    QMutexLocker lock(&mutex);
    requests.append(request);
    // Keeps at least the newest request, even with a limit of zero or less.
    while (requests.size() > qMax(1, limits.maxRecorded))
        requests.removeFirst();
    // Counted apart from the list, so waitForRequests() still reaches its count after old entries
    // were dropped.
    ++requestsSinceClear;
    recorded.wakeAll();

    Handler best = fallback;
    int bestScore = -1;
    for (const Route &route : routes) {
        const int score = matchScore(route, request);
        // The >= lets a later route win a tie. Without a match the fallback stays, which may be
        // empty.
        if (score >= 0 && score >= bestScore) {
            bestScore = score;
            best = route.handler;
        }
    }
    return best;
}

void ServerState::notifyObserver(const Request &request, const Reply &reply)
{
    RequestObserver copy;
    {
        QMutexLocker lock(&mutex);
        copy = observer;
    }
    if (copy)
        copy(request, reply);
}

// ---- Server ----

struct Server::Impl {
    // Lives on the heap with Impl, so the pointer given to the core stays valid as long as the
    // server does.
    ServerState state;
    QThread *thread = nullptr;
    ServerCore *core = nullptr;
    quint16 port = 0;
};

Server::Server() : d(new Impl) {}

Server::~Server()
{
    stop();
}

bool Server::start(quint16 port)
{
    // When already running, the port argument is ignored and the call reports success.
    if (d->thread)
        return d->port != 0;
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("fakehttp"));
    d->thread->start();
    bool ok = false;
    ServerState *state = &d->state;
    ServerCore *core = nullptr;
    QObject context;
    // Moving the context makes the call below run on the new thread, where the core must be
    // created for its events to be handled there. The blocking call keeps the captured references
    // valid.
    context.moveToThread(d->thread);
    QMetaObject::invokeMethod(&context, [&] {
        core = new ServerCore(state);
        ok = core->listen(port);
        if (!ok) {
            delete core;
            core = nullptr;
        }
    }, Qt::BlockingQueuedConnection);
    d->core = core;
    if (!ok) {
        // Ends the idle thread as well, so start() can be tried again.
        stop();
        return false;
    }
    d->port = core->port();
    return true;
}

void Server::stop()
{
    if (!d->thread)
        return;
    if (d->core) {
        ServerCore *core = d->core;
        // The core is deleted on the thread it lives on. Called from that same thread, the
        // blocking call would wait for itself for ever.
        QMetaObject::invokeMethod(core, [core] { delete core; }, Qt::BlockingQueuedConnection);
        d->core = nullptr;
    }
    d->thread->quit();
    // A QThread must have finished before it is deleted.
    d->thread->wait();
    delete d->thread;
    d->thread = nullptr;
    d->port = 0;
}

quint16 Server::port() const
{
    return d->port;
}

QString Server::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QString Server::url(const QString &pathAndQuery) const
{
    return origin() + pathAndQuery;
}

void Server::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    QMutexLocker lock(&d->state.mutex);
    auto &routes = d->state.routes;
    // Runs backwards so that removing an entry does not shift those still to be visited. The new
    // route goes to the end and so counts as the latest in ties.
    for (int i = routes.size() - 1; i >= 0; --i) {
        if (routes[i].method == method && routes[i].path == path)
            routes.removeAt(i);
    }
    routes.append(Route{method, path, std::move(handler)});
}

void Server::route(const QByteArray &method, const QByteArray &path, const Reply &reply)
{
    route(method, path, [reply](const Request &) { return reply; });
}

void Server::clearRoutes()
{
    QMutexLocker lock(&d->state.mutex);
    d->state.routes.clear();
}

void Server::setFallback(Handler handler)
{
    QMutexLocker lock(&d->state.mutex);
    d->state.fallback = std::move(handler);
}

QList<Request> Server::requests() const
{
    QMutexLocker lock(&d->state.mutex);
    return d->state.requests;
}

QList<Request> Server::requestsTo(const QByteArray &path) const
{
    QList<Request> matching;
    // requests() returns a copy made under the lock, so the comparison needs no lock of its own.
    for (const Request &r : requests()) {
        if (r.path == path)
            matching.append(r);
    }
    return matching;
}

int Server::requestCount() const
{
    QMutexLocker lock(&d->state.mutex);
    return d->state.requests.size();
}

Request Server::lastRequest() const
{
    QMutexLocker lock(&d->state.mutex);
    return d->state.requests.isEmpty() ? Request() : d->state.requests.last();
}

void Server::clearRequests()
{
    QMutexLocker lock(&d->state.mutex);
    d->state.requests.clear();
    // Reset together with the list, or waitForRequests() would count requests from before the
    // clearing.
    d->state.requestsSinceClear = 0;
}

bool Server::waitForRequests(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            QMutexLocker lock(&d->state.mutex);
            // Tested before the timeout, so a count already reached succeeds even with a timeout
            // of 0.
            if (d->state.requestsSinceClear >= count)
                return true;
            if (timer.elapsed() >= timeoutMs)
                return false;
            // Releases the mutex while waiting, so record() can get in. The short wait lets events
            // be processed in between, outside this block, as their handlers may need the mutex.
            d->state.recorded.wait(&d->state.mutex, 5);
        }
        // The client under test may live on this thread.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Server::setLimits(int maxConnections, qint64 maxRequestBytes, int idleTimeoutMs, int maxRecorded)
{
    QMutexLocker lock(&d->state.mutex);
    d->state.limits = Limits{maxConnections, maxRequestBytes, idleTimeoutMs, maxRecorded};
}

void Server::setRequestObserver(RequestObserver observer)
{
    QMutexLocker lock(&d->state.mutex);
    d->state.observer = std::move(observer);
}

} // namespace fakehttp
