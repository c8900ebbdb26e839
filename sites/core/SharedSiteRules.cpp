#include "SharedSiteRules.h"

#include "FileDigest.h"

#include <QStringList>
#include <cmath>

namespace sitewire {
namespace {
// R(x): the integer part of x + 0.5; x is never negative here.
qint64 roundHalfUp(double x)
{
    return qint64(std::floor(x + 0.5));
}
} // namespace

qint64 priceForSize(qint64 totalSize)
{
    const qint64 r1 = roundHalfUp(double(totalSize) / 1045576.0); // 1045576, as the site computes it
    const qint64 r2 = roundHalfUp(double(r1) / 10.0);
    const qint64 r3 = roundHalfUp(double(r2) / 10.0);
    const qint64 cash = 10 * r3;
    return cash < 10 ? 10 : cash;
}

QString backslashPath(const QString &path)
{
    QString copy = path;
    return copy.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The entries are joined, never filled in with QString::arg: a path holding
// "%1" would otherwise be substituted again.
QString fileEntry(const QString &rootPath, qint64 size, const QString &filePath,
                  const QString &fingerprint)
{
    return QStringList{backslashPath(rootPath), QString::number(size), backslashPath(filePath), fingerprint}
        .join(QStringLiteral("||"));
}

QString sampleFingerprint(const QString &path)
{
    unsigned long lastError = 0;
    return FileDigest().sampleDigest(path, lastError);
}

} // namespace sitewire
