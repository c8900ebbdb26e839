// File fingerprints: exact byte ranges, refused non-regular files, error codes.
#include "FileDigest.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Bytes that differ from block to block, so a wrong range changes the digest.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, and the unsigned arithmetic wraps by
    // definition. Bits 16 to 23 are used because the lowest byte of such a sequence repeats every
    // 256 steps, which would make all blocks of 10240 bytes equal.
    quint32 state = 12345;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[int(i)] = char(state >> 16);
    }
    return bytes;
}

using testfiles::md5;

// An empty file must give this digest, which keeps it apart from the empty string returned for a
// path that cannot be read.
const QString EmptyMd5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

} // namespace

// Compares both digests of FileDigest with MD5 sums taken directly over the bytes that should
// count. headDigest covers at most the first 10 MiB; sampleDigest covers a fixed head and, for
// larger files, the last 10240 bytes as well. The scratch folder lives as long as the test object,
// so files from earlier tests are still there in later ones.
class FileDigestTest : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;

    QString writeFile(const QByteArray &bytes)
    {
        // The size is the name, so writing the same size again replaces the earlier file. Callers
        // digest the file before they write another.
        const QString path = scratch.filePath(QString("f%1.bin").arg(bytes.size()));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    void knownVectors()
    {
        // 77 is only a marker: a successful digest must leave the error variable as it was.
        unsigned long error = 77;
        QCOMPARE(FileDigest().headDigest(writeFile(QByteArray())), EmptyMd5);
        QCOMPARE(FileDigest().sampleDigest(writeFile(QByteArray()), error), EmptyMd5);
        QCOMPARE(FileDigest().sampleDigest(writeFile("abc"), error),
                 QString("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(error, 77ul);
    }

    void sampleRanges_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("one block") << qint64(10240);
        QTest::newRow("at 1 MiB") << qint64(1048576);
        QTest::newRow("just past 1 MiB") << qint64(1048577);
        // 103 x 10240 = 1054720 is the first block end past 1 MiB, since 102 blocks end at
        // 1044480.
        QTest::newRow("103 blocks") << qint64(1054720);
        QTest::newRow("one byte more") << qint64(1054721);
        // 1048576 + 10240 = 1058816, so the tail is read only once a full block and one more byte
        // lie beyond 1 MiB.
        QTest::newRow("largest without tail") << qint64(1058816);
        QTest::newRow("smallest with tail, overlapping") << qint64(1058817);
        QTest::newRow("overlap ends") << qint64(1064960);
        QTest::newRow("3 MiB") << qint64(3 * 1048576 + 17);
    }
    void sampleRanges()
    {
        QFETCH(qint64, size);
        const QByteArray bytes = pattern(size);
        QByteArray fed;
        // Between the two limits the bytes after block 103 do not count at all: for size 1054721
        // the last byte is left out.
        if (size <= 1054720)
            fed = bytes;
        else if (size < 1058817)
            fed = bytes.left(1054720);
        else
            fed = bytes.left(1054720) + bytes.right(10240);
        unsigned long error = 0;
        QCOMPARE(FileDigest().sampleDigest(writeFile(bytes), error), md5(fed));
    }

    void smallestTailedFileFeedsTheOverlapTwice()
    {
        // The tail starts at 1058817 - 10240 = 1048577, inside the head, so the 6143 bytes up to
        // 1054719 enter the digest twice.
        const QByteArray bytes = pattern(1058817);
        unsigned long error = 0;
        QCOMPARE(FileDigest().sampleDigest(writeFile(bytes), error),
                 md5(bytes.left(1054720) + bytes.mid(1048577, 10240)));
    }

    void headRanges_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("partial block") << qint64(1500);
        QTest::newRow("10 MiB") << qint64(10485760);
        QTest::newRow("10 MiB + 1") << qint64(10485761);
        QTest::newRow("20 MiB") << qint64(20 * 1048576);
    }
    void headRanges()
    {
        QFETCH(qint64, size);
        const QByteArray bytes = pattern(size);
        // left() returns everything when the file is shorter, so one expression serves the rows
        // below and above 10 MiB.
        QCOMPARE(FileDigest().headDigest(writeFile(bytes)), md5(bytes.left(10485760)));
    }

    void unreadablePaths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<unsigned long>("error");
        QTest::newRow("missing file") << "missing" << 2ul;
        QTest::newRow("missing folder") << "missing folder" << 2ul;
        QTest::newRow("path through a file") << "through file" << 3ul;
        QTest::newRow("folder") << "folder" << 5ul;
        QTest::newRow("fifo") << "fifo" << 5ul;
    }
    void unreadablePaths()
    {
        QFETCH(QString, kind);
        QFETCH(unsigned long, error);
        // The "missing file" row matches no branch below and keeps this path, which no test
        // writes.
        QString path = scratch.filePath("none.bin");
        if (kind == "missing folder")
            path = scratch.filePath("no/such/file.bin");
        else if (kind == "through file")
            path = writeFile("plain") + "/inner.bin";
        else if (kind == "folder")
            path = scratch.path();
        else if (kind == "fifo") {
            // mkfifo fails on an existing name, which is fine here because just one row creates
            // the pipe in the shared folder.
            path = scratch.filePath("pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // A FIFO without a writer would block a plain open or read forever.
        unsigned long lastError = 0;
        QCOMPARE(FileDigest().headDigest(path), QString());
        QCOMPARE(FileDigest().sampleDigest(path, lastError), QString());
        QCOMPARE(lastError, error);
    }
};

QTEST_GUILESS_MAIN(FileDigestTest)
#include "tst_filedigest.moc"
