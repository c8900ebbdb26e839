// Filling a content item's file list from disk.
#include "ContentData.h"
#include "LocalCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QFileInfoList folderEntries(const QString &folder)
{
    return QDir(folder).entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsFirst);
}

// Only regular files (or links to them) travel with an item: a FIFO, socket
// or device would hang whoever reads it later.
bool isRegularFile(const QFileInfo &entry)
{
    return entry.isFile();
}

QSharedPointer<FILE_DATA> fileRecord(const QFileInfo &entry)
{
    auto file = QSharedPointer<FILE_DATA>::create();
    file->path = entry.absoluteFilePath();
    file->name = entry.fileName();
    file->size = entry.size();
    return file;
}

// The folder's identity on disk, with links resolved; empty when it cannot
// be resolved.
QString resolvedFolder(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath();
}

} // namespace

void CONTENT_DATA::scanFiles()
{
    files.clear();

    const QFileInfo target(path);
    const QString itemFolder = target.isDir() ? path : target.absolutePath();
    // Only a regular file is read: opening a FIFO named info.txt would block
    // until some writer appears.
    const QString descriptionPath = itemFolder + QStringLiteral("/info.txt");
    QFile description(descriptionPath);
    if (isRegularFile(QFileInfo(descriptionPath)) && description.open(QIODevice::ReadOnly))
        body = codepage::fromLocal8Bit(description.readAll());

    if (target.isDir()) {
        QStringList ancestors{resolvedFolder(path)};
        for (const QFileInfo &entry : folderEntries(path)) {
            if (entry.isDir())
                addFolderFiles(entry.absoluteFilePath(), ancestors);
            else if (entry.fileName().contains(QLatin1String("info.txt"), Qt::CaseInsensitive))
                continue;
            else if (isRegularFile(entry))
                files.append(fileRecord(entry));
        }
    } else if (isRegularFile(target)) {
        files.append(fileRecord(target));
    }
}

void CONTENT_DATA::addFolderFiles(const QString &folder)
{
    QStringList ancestors;
    addFolderFiles(folder, ancestors);
}

// `ancestors` holds the resolved folders on the way down; a link back into
// one of them would recurse for ever and is not followed.
void CONTENT_DATA::addFolderFiles(const QString &folder, QStringList &ancestors)
{
    if (!QFileInfo(folder).isDir())
        return;
    const QString resolved = resolvedFolder(folder);
    if (resolved.isEmpty() || ancestors.contains(resolved))
        return;
    ancestors.append(resolved);
    for (const QFileInfo &entry : folderEntries(folder)) {
        if (entry.isDir())
            addFolderFiles(entry.absoluteFilePath(), ancestors);
        else if (isRegularFile(entry))
            files.append(fileRecord(entry));
    }
    ancestors.removeLast();
}
