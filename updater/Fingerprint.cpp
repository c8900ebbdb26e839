/*
 * Computes MD5 and SHA-256 values of files and of data fed in pieces, both through Context, which
 * wraps one OpenSSL digest context. readAndDigest does a file's whole work on whatever thread
 * calls it, and ofFiles decides which thread that is. Off the application's thread the requests
 * are read one after another; on it, the global thread pool reads them and queued calls bring each
 * result back to a local event loop. RunningDigest keeps a Context alive between calls.
 */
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

struct RunningDigest::State {
    explicit State(Digest digest) : context(digest) {}
    Context context;
};

RunningDigest::RunningDigest(Digest digest) : state(std::make_unique<State>(digest)) {}

RunningDigest::~RunningDigest() = default;

void RunningDigest::addData(const char *data, qint64 length)
{
    // A negative length would turn into a huge size_t, so it is ignored like zero.
    if (length > 0)
        state->context.add(data, size_t(length));
}

QString RunningDigest::hexResult() const
{
    return state->context.hex();
}

} // namespace fingerprint
