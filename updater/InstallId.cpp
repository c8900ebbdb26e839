/*
 * Hashes the folder's resolved path, so an existing folder reached through symbolic links or in
 * another letter case keeps one id.
 */
#include "InstallId.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

QString installIdFor(const QString &installDir)
{
    const QFileInfo info(installDir);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = info.absoluteFilePath();
    path = QDir::toNativeSeparators(path).toCaseFolded();
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}
