#pragma once
// MD5 fingerprints that the sites receive with the file lists of a
// registration, as 32 lower-case hexadecimal digits. Only regular files are
// read: anything else (folder, FIFO, device) counts as a file that cannot be
// opened.

#include <QString>

class FileDigest {
public:
    // MD5 of the first min(size, 10 MiB) bytes; empty when the file cannot be
    // opened.
    QString headDigest(const QString &path);

    // MD5 of the file's start (the whole file up to 1054720 bytes, otherwise
    // its first 1054720 bytes) followed, for files of 1058817 bytes or more,
    // by its last 10240 bytes. When the file cannot be opened the result is
    // empty and lastError gets the system error code (Windows numbering:
    // 2 file not found, 3 path not found, 5 access denied); otherwise
    // lastError is left untouched.
    QString sampleDigest(const QString &path, unsigned long &lastError);
};
