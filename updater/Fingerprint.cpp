#include "Fingerprint.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <openssl/evp.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fingerprint {
namespace {

// Large reads: the digests, not the system calls, should set the pace.
constexpr qint64 ReadSize = 4 * 1024 * 1024;

const EVP_MD *algorithm(Digest digest)
{
    return digest == Md5 ? EVP_md5() : EVP_sha256();
}

// A failed allocation or initialisation leaves ctx null, and add and hex then report failure, so
// the constructor's outcome needs no separate check.
struct Context {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    explicit Context(Digest digest)
    {
        if (ctx && EVP_DigestInit_ex(ctx, algorithm(digest), nullptr) != 1) {
            EVP_MD_CTX_free(ctx);
            ctx = nullptr;
        }
    }
    ~Context() { EVP_MD_CTX_free(ctx); }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    bool add(const char *data, size_t length) { return ctx && EVP_DigestUpdate(ctx, data, length) == 1; }
    // Hexadecimal of the digest; empty on failure. The context is not reused.
    QString hex() const
    {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ctx)
            return QString();
        // EVP_DigestFinal_ex ends the context it works on, so a copy is finalised and ctx can take
        // more data after hex.
        EVP_MD_CTX *copy = EVP_MD_CTX_new();
        const bool ok = copy && EVP_MD_CTX_copy_ex(copy, ctx) == 1 && EVP_DigestFinal_ex(copy, value, &length) == 1;
        EVP_MD_CTX_free(copy);
        return ok ? QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(value), int(length)).toHex())
                  : QString();
    }
};

// A failure returns ok false and size -1. An empty path gives that without opening anything, which
// lets callers keep a slot for a file that does not exist.
FileFingerprint readAndDigest(const QString &path, int digests)
{
    FileFingerprint result;
    if (path.isEmpty())
        return result;
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; the flag is cleared once
    // fstat has shown a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    Context md5(Md5);
    Context sha256(Sha256);
    QByteArray buffer(int(ReadSize), Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        total += got;
        // One buffer feeds both digests, so asking for two costs a single pass; a digest not asked
        // for leaves its text empty.
        if ((digests & Md5) && !md5.add(buffer.constData(), size_t(got)))
            ok = false;
        if ((digests & Sha256) && !sha256.add(buffer.constData(), size_t(got)))
            ok = false;
        if (!ok)
            break;
    }
    ::close(fd);
    if (!ok)
        return result;
    if (digests & Md5) {
        result.md5 = md5.hex();
        ok = !result.md5.isEmpty();
    }
    if (digests & Sha256) {
        result.sha256 = sha256.hex();
        ok = ok && !result.sha256.isEmpty();
    }
    result.ok = ok;
    result.size = ok ? total : -1;
    return result;
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

QVector<FileFingerprint> ofFiles(const QVector<Request> &requests)
{
    QVector<FileFingerprint> results(requests.size());
    if (!onGuiThread()) {
        for (int i = 0; i < requests.size(); ++i)
            results[i] = readAndDigest(requests.at(i).path, requests.at(i).digests);
        return results;
    }

    // The files are read on workers; the GUI thread turns its event loop
    // until the last result is handed back. User input waits meanwhile, so
    // no step of the run can be entered again from here.
    struct Shared {
        QVector<FileFingerprint> results;
        int pending = 0; // touched on the GUI thread only
    };
    // Shared ownership, because a queued call may still run after this function has returned, for
    // instance when the application quits and exec ends early. waiting is null by then and quit is
    // skipped.
    auto shared = std::make_shared<Shared>();
    shared->results.resize(requests.size());
    shared->pending = requests.size();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    for (int i = 0; i < requests.size(); ++i) {
        const Request request = requests.at(i);
        QThreadPool::globalInstance()->start([shared, request, i, waiting] {
            FileFingerprint result = readAndDigest(request.path, request.digests);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [shared, i, result, waiting] {
                shared->results[i] = result;
                if (--shared->pending == 0 && waiting)
                    waiting->quit();
            }, Qt::QueuedConnection);
        });
    }
    // Results arrive only through the event queue, so none is counted before exec runs. Without
    // requests pending is 0 and exec, which nothing would end, is skipped.
    if (shared->pending > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return shared->results;
}

FileFingerprint ofFile(const QString &path, int digests)
{
    return ofFiles({Request{path, digests}}).value(0);
}

// Turns the GUI thread's event loop, user input held back, until `ready`
// holds; `wake` is posted by a worker whenever something may have changed.
// Elsewhere the caller simply blocks on the condition.
namespace {

struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    QPointer<QEventLoop> loop; // GUI thread only

    // The caller holds `lock` on `mutex`.
    template <typename Ready>
    void waitUntil(std::unique_lock<std::mutex> &lock, Ready ready)
    {
        if (!onGuiThread()) {
            changed.wait(lock, ready);
            return;
        }
        while (!ready()) {
            QEventLoop eventLoop;
            loop = &eventLoop;
            lock.unlock();
            eventLoop.exec(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
            loop = nullptr;
        }
    }
};

} // namespace

struct PendingFile::State {
    QString path;
    int digests = 0;
    Waiter waiter;
    bool done = false;
    FileFingerprint result;
};

PendingFile::PendingFile(const QString &path, int digests) : state(std::make_shared<State>())
{
    state->path = path;
    state->digests = digests;
    std::shared_ptr<State> shared = state;
    QThreadPool::globalInstance()->start([shared] {
        FileFingerprint result = readAndDigest(shared->path, shared->digests);
        std::lock_guard<std::mutex> lock(shared->waiter.mutex);
        shared->result = result;
        shared->done = true;
        // The state outlives the posted wake: the event loop holds a copy.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [shared] {
            if (shared->waiter.loop)
                shared->waiter.loop->quit();
        }, Qt::QueuedConnection);
        shared->waiter.changed.notify_all();
    });
}

QString PendingFile::path() const
{
    return state ? state->path : QString();
}

FileFingerprint PendingFile::result() const
{
    if (!state)
        return FileFingerprint();
    std::unique_lock<std::mutex> lock(state->waiter.mutex);
    state->waiter.waitUntil(lock, [this] { return state->done; });
    return state->result;
}

namespace {

// Pieces small enough to digest at once on the thread that hands them over
// when the worker has nothing queued: a small download never waits for a
// worker at its end.
constexpr int InlinePieceBytes = 16 * 1024;

// The running digests' workers, kept apart from the pool that reads files,
// so a digest never queues behind a file read. Its threads are reused from
// one download to the next.
QThreadPool &digestPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 4));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

struct RunningDigest::State {
    explicit State(Digest digest) : context(digest) {}
    Context context; // the worker's while `working`, else the owner's
    Waiter waiter;
    std::deque<QByteArray> queue;
    qint64 pending = 0;   // bytes queued or being digested
    bool working = false; // a worker drains the queue
    bool alive = true;    // the owner still exists
    bool callWhenCaughtUp = false;
    QPointer<QObject> owner;
    std::function<void()> whenCaughtUp;

    // Runs on a worker until the queue is empty.
    static void drain(const std::shared_ptr<State> &self)
    {
        std::unique_lock<std::mutex> lock(self->waiter.mutex);
        while (self->alive && !self->queue.empty()) {
            const QByteArray next = self->queue.front();
            lock.unlock();
            self->context.add(next.constData(), size_t(next.size()));
            lock.lock();
            if (!self->alive)
                break;
            self->queue.pop_front();
            self->pending -= next.size();
        }
        self->working = false;
        self->waiter.changed.notify_all();
        const bool call = self->alive && self->callWhenCaughtUp;
        self->callWhenCaughtUp = false;
        if (call || self->waiter.loop)
            postCaughtUp(self, call);
    }

    static void postCaughtUp(const std::shared_ptr<State> &self, bool call)
    {
        QObject *target = self->owner ? self->owner.data() : QCoreApplication::instance();
        QMetaObject::invokeMethod(target, [self, call] {
            if (self->waiter.loop)
                self->waiter.loop->quit();
            if (!call)
                return;
            {
                std::lock_guard<std::mutex> lock(self->waiter.mutex);
                if (!self->alive || !self->owner)
                    return;
            }
            if (self->whenCaughtUp)
                self->whenCaughtUp();
        }, Qt::QueuedConnection);
    }
};

RunningDigest::RunningDigest(Digest digest, QObject *context, std::function<void()> whenCaughtUp)
    : state(std::make_shared<State>(digest))
{
    state->owner = context;
    state->whenCaughtUp = std::move(whenCaughtUp);
}

RunningDigest::~RunningDigest()
{
    std::lock_guard<std::mutex> lock(state->waiter.mutex);
    state->alive = false;
    state->queue.clear();
    state->pending = 0;
}

void RunningDigest::addData(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(state->waiter.mutex);
    if (!state->working && piece.size() <= InlinePieceBytes) {
        state->context.add(piece.constData(), size_t(piece.size()));
        return;
    }
    state->queue.push_back(piece);
    state->pending += piece.size();
    if (state->working)
        return;
    state->working = true;
    std::shared_ptr<State> shared = state;
    digestPool().start([shared] { State::drain(shared); });
}

bool RunningDigest::isBehindBy(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(state->waiter.mutex);
    const bool behind = state->pending >= bytes;
    if (behind)
        state->callWhenCaughtUp = true;
    return behind;
}

QString RunningDigest::hexResult()
{
    std::unique_lock<std::mutex> lock(state->waiter.mutex);
    state->waiter.waitUntil(lock, [this] { return !state->working; });
    return state->context.hex();
}

} // namespace fingerprint
