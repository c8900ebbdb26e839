// The site control's walk of a folder tree into upload entries.
#include "IKxControl.h"

#include <QDir>

void IKxControl::collectFiles(const QString &path, int depth)
{
    QString root = path;
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    scanFolder(root, root, depth);
}

void IKxControl::scanFolder(const QString &rootPath, const QString &folderPath, int depth)
{
    QDir dir(folderPath);
    if (!dir.exists(folderPath))
        return;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsFirst);
    // The counter is shared by the sub-folders of this level: each one
    // entered leaves one level less for those after it.
    int remaining = depth;
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir()) {
            addUploadFile(rootPath, entry);
        } else if (remaining > 0) {
            onSubfolder(rootPath, entry.absoluteFilePath());
            --remaining;
            scanFolder(rootPath, entry.absoluteFilePath(), remaining);
        }
    }
}
