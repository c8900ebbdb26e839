#include "FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 HeadLimit = 10485760;      // 10 MiB
constexpr qint64 HeadBlock = 1024;
constexpr qint64 SampleBlock = 10240;
constexpr qint64 SampleStart = 1048576;     // reading stops at the first block past this
constexpr qint64 TailThreshold = 1058817;   // from this size on the tail is fed as well

// Windows error numbers, which the callers know.
unsigned long windowsErrorFrom(int error)
{
    switch (error) {
    case ENOENT:
        return 2;   // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;   // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE:
        return 4;   // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;   // ERROR_ACCESS_DENIED
    default:
        return 31;  // ERROR_GEN_FAILURE
    }
}

// Opens a regular file for reading. Anything else is refused before a read
// could block on it (a FIFO without a writer, a device). The open itself does
// not block (O_NONBLOCK), and the type is checked on the opened descriptor.
bool openRegularFile(const QString &path, QFile &file, qint64 &size, unsigned long &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = windowsErrorFrom(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = windowsErrorFrom(EACCES);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = windowsErrorFrom(EACCES);
        return false;
    }
    size = info.st_size;
    return true;
}

QString hexDigest(QCryptographicHash &md5)
{
    return QString::fromLatin1(md5.result().toHex());
}

} // namespace

QString FileDigest::headDigest(const QString &path)
{
    QFile file;
    qint64 size = 0;
    unsigned long ignored = 0;
    if (!openRegularFile(path, file, size, ignored))
        return QString();

    QCryptographicHash md5(QCryptographicHash::Md5);
    char buffer[HeadBlock];
    qint64 left = qMin(size, HeadLimit);
    do {
        const qint64 got = file.read(buffer, qMin(HeadBlock, left));
        if (got > 0)
            md5.addData(buffer, int(got));
        left -= HeadBlock;
    } while (left > 0);
    file.close();
    return hexDigest(md5);
}

QString FileDigest::sampleDigest(const QString &path, unsigned long &lastError)
{
    QFile file;
    qint64 size = 0;
    if (!openRegularFile(path, file, size, lastError))
        return QString();

    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray buffer(int(SampleBlock), '\0');
    qint64 total = 0;
    bool tailPending = true;
    qint64 got = file.read(buffer.data(), SampleBlock);
    while (got > 0) {
        md5.addData(buffer.constData(), int(got));
        total += got;
        if (total > SampleStart) {
            if (size < TailThreshold || !tailPending)
                break;
            // The tail may overlap the start already fed; it is fed again.
            file.seek(size - SampleBlock);
            tailPending = false;
        }
        got = file.read(buffer.data(), SampleBlock);
    }
    file.close();
    return hexDigest(md5);
}
