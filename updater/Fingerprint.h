#pragma once
// File fingerprints through OpenSSL's EVP digests: MD5 and SHA-256 of a
// regular file taken from one pass of large reads, and a running digest for
// data that arrives in pieces. On the GUI thread a file is read on a worker
// thread while the event loop turns (user input held back), so the dialog
// repaints whatever the file's size; elsewhere it is read on the caller's
// thread.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

namespace fingerprint {

enum Digest { Md5 = 1, Sha256 = 2 };

struct FileFingerprint {
    bool ok = false;   // a regular file, read to its end
    qint64 size = -1;  // bytes read
    QString md5;       // lower-case hexadecimal, when asked for
    QString sha256;    // lower-case hexadecimal, when asked for
};

// One read of `path` for the digests in `digests` (Md5 | Sha256). The file is
// opened without blocking and checked on the open descriptor, so a FIFO or
// device swapped in is never read.
FileFingerprint ofFile(const QString &path, int digests);

// Several files at once, each read once on its own worker (on the GUI thread
// while the event loop turns); the results in the order of the requests.
struct Request {
    QString path;
    int digests = 0;
};
QVector<FileFingerprint> ofFiles(const QVector<Request> &requests);

// A read of one file started now on a worker, its result taken later: the
// installed files' digests are read ahead while earlier downloads run.
class PendingFile {
public:
    PendingFile() = default;
    // An empty path starts nothing and gives an empty result.
    PendingFile(const QString &path, int digests);
    bool isStarted() const { return bool(state); }
    QString path() const;
    // The result; on the GUI thread the event loop turns (user input held
    // back) until the worker has finished.
    FileFingerprint result() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

// A digest fed piece by piece (the running MD5 of a download) and computed
// on a worker of its own, so the thread that receives the data does not
// wait for the hashing. Pieces are digested in the order they were added.
class RunningDigest {
public:
    // `whenCaughtUp` runs on the creating thread, in `context`'s event loop,
    // each time the worker has digested every piece handed over so far.
    RunningDigest(Digest digest, QObject *context, std::function<void()> whenCaughtUp);
    ~RunningDigest(); // does not wait: a worker still busy finishes on its own
    RunningDigest(const RunningDigest &) = delete;
    RunningDigest &operator=(const RunningDigest &) = delete;

    void addData(const QByteArray &piece);
    // True when at least `bytes` handed over wait for the worker; the
    // caught-up call then follows once the worker has digested them all.
    bool isBehindBy(qint64 bytes);
    // Lower-case hexadecimal of everything fed so far; on the GUI thread the
    // event loop turns (user input held back) until the worker has caught up.
    QString hexResult();

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace fingerprint
