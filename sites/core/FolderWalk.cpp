// The site control's walk of a folder tree into upload entries.
#include "IKxControl.h"

#include <QDir>
#include <QFile>
#include <QPair>
#include <QSet>
#include <QtDebug>

#include <sys/stat.h>

// What bounds one walk: links lead only to what lies inside the folder the
// walk started in, and each folder (by device and inode) is entered once,
// so that a link loop or a second way to a folder adds nothing.
struct IKxControl::FolderWalkBounds {
    QString realRoot;
    QSet<QPair<quint64, quint64>> entered;

    explicit FolderWalkBounds(const QString &rootPath)
        : realRoot(QFileInfo(rootPath).canonicalFilePath())
    {
    }

    // False when the folder was entered before or cannot be looked at.
    bool enter(const QString &folderPath)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(folderPath).constData(), &info) != 0)
            return false;
        const QPair<quint64, quint64> key(quint64(info.st_dev), quint64(info.st_ino));
        if (entered.contains(key))
            return false;
        entered.insert(key);
        return true;
    }

    // A link is judged by its final target; a dangling one leads nowhere.
    bool leadsInside(const QFileInfo &link) const
    {
        const QString target = link.canonicalFilePath();
        if (target.isEmpty() || realRoot.isEmpty())
            return false;
        return realRoot == QLatin1String("/") || target == realRoot
               || target.startsWith(realRoot + QLatin1Char('/'));
    }
};

void IKxControl::collectFiles(const QString &path, int depth)
{
    QString root = path;
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    scanFolder(root, root, depth);
}

void IKxControl::scanFolder(const QString &rootPath, const QString &folderPath, int depth)
{
    FolderWalkBounds bounds(rootPath);
    if (QDir(folderPath).exists(folderPath) && bounds.enter(folderPath))
        scanFolder(rootPath, folderPath, depth, bounds);
}

void IKxControl::scanFolder(const QString &rootPath, const QString &folderPath, int depth,
                            FolderWalkBounds &bounds)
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
        if (entry.isSymLink() && !bounds.leadsInside(entry)) {
            qWarning() << "folder walk: left out, the link leads outside the chosen folder:"
                       << entry.absoluteFilePath();
            continue;
        }
        if (!entry.isDir()) {
            addUploadFile(rootPath, entry);
        } else if (remaining > 0 && bounds.enter(entry.absoluteFilePath())) {
            onSubfolder(rootPath, entry.absoluteFilePath());
            --remaining;
            scanFolder(rootPath, entry.absoluteFilePath(), remaining, bounds);
        }
    }
}
