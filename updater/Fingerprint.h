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

#include <memory>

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

// A digest fed piece by piece (the running MD5 of a download).
class RunningDigest {
public:
    explicit RunningDigest(Digest digest);
    ~RunningDigest();
    RunningDigest(const RunningDigest &) = delete;
    RunningDigest &operator=(const RunningDigest &) = delete;

    void addData(const char *data, qint64 length);
    // Lower-case hexadecimal of everything fed so far.
    QString hexResult() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace fingerprint
