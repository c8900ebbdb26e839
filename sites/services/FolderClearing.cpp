#include "SharedUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Files may still be held open by a program that is just ending: retry once
// a second before giving up.
template <typename Remove>
void removeWithRetries(int attempts, Remove remove)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (remove())
            return;
        QThread::sleep(1);
    }
}

} // namespace

void clearFolder(const QString &folderPath)
{
    const QDir folder(folderPath);
    if (!folder.exists())
        return;
    const QFileInfoList entries = folder.entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A link is removed itself; removing "through" it would empty its target.
        if (entry.isDir() && !entry.isSymLink())
            removeWithRetries(22, [&path] { return QDir(path).removeRecursively(); });
        else
            removeWithRetries(20, [&path] { return QFile::remove(path); });
    }
}
