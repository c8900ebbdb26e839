#pragma once
// The rules that every site takes as the Tarvex site first defined them:
// the price of an item, the "\" path form and the entry of one file.

#include <QString>
#include <QtGlobal>

namespace sitewire {

// The "cash" price of an item of `totalSize` bytes: three roundings, each of
// the result before, then ten times the last, at least 10.
qint64 priceForSize(qint64 totalSize);

// Paths travel with "\" as separator.
QString backslashPath(const QString &path);

// One file of a folder item: root||size||path||fingerprint.
QString fileEntry(const QString &rootPath, qint64 size, const QString &filePath,
                  const QString &fingerprint);

// The sample fingerprint of a file (FileDigest::sampleDigest); a file that
// cannot be read gives an empty fingerprint, its error code is not needed.
QString sampleFingerprint(const QString &path);

} // namespace sitewire
