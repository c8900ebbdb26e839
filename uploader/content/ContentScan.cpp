// Filling a content item's file list from disk.
//
// An item folder may hold tens of thousands of files in thousands of
// folders, and the seller waits for the scan before the row shows. So each
// folder is read once through its descriptor: names and most types come from
// the directory stream, sizes from one stat relative to the folder. The
// folders of one depth are read in parallel; the records are made afterwards
// on the calling thread, in the walk's order.
#include "ContentData.h"
#include "HtmlSanitizer.h"
#include "LocalCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FoundFile {
    QString name;
    qint64 size = 0;
};

// One folder of the walk, with what was found in it.
struct Folder {
    QString path; // absolute and clean
    const Folder *parent = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::unique_ptr<Folder>> subFolders; // in name order
    std::vector<FoundFile> files;                    // in name order
};

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Names compared character by character by code, as QString::compare does.
bool byName(const FoundFile &a, const FoundFile &b)
{
    return a.name.compare(b.name) < 0;
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Lists one folder: its sub-folders (links to folders included) and its
// regular files (links to them included); FIFOs, sockets, devices and
// dangling links are left out. A folder that cannot be opened lists nothing,
// and so does one that is a folder on the way down to it: a link back into
// the walk would never end.
void listFolder(Folder &folder)
{
    const int fd = ::open(QFile::encodeName(folder.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        ::close(fd);
        return;
    }
    folder.device = self.st_dev;
    folder.inode = self.st_ino;
    for (const Folder *above = folder.parent; above; above = above->parent) {
        if (above->device == folder.device && above->inode == folder.inode) {
            ::close(fd);
            return;
        }
    }
    DIR *stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        return;
    }
    std::vector<FoundFile> folders;
    while (const dirent *entry = ::readdir(stream)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        // A folder's type is known from the stream; a file needs its size,
        // and a link or an unknown type is resolved by the same stat.
        bool isFolder = entry->d_type == DT_DIR;
        qint64 size = 0;
        if (!isFolder) {
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, 0) != 0)
                continue;
            isFolder = S_ISDIR(info.st_mode);
            if (!isFolder && !S_ISREG(info.st_mode))
                continue;
            size = info.st_size;
        }
        QString name = QFile::decodeName(entry->d_name);
        // A name that is no text in the local encoding cannot be given back
        // to the file system as the path of a record.
        if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != entry->d_name)
            continue;
        (isFolder ? folders : folder.files).push_back({std::move(name), size});
    }
    ::closedir(stream);

    std::sort(folders.begin(), folders.end(), byName);
    std::sort(folder.files.begin(), folder.files.end(), byName);
    folder.subFolders.reserve(folders.size());
    for (const FoundFile &sub : folders) {
        auto child = std::make_unique<Folder>();
        child->path = childPath(folder.path, sub.name);
        child->parent = &folder;
        folder.subFolders.push_back(std::move(child));
    }
}

// Reads the whole tree below `root`, one depth at a time.
void walk(Folder &root)
{
    std::vector<Folder *> depth{&root};
    while (!depth.empty()) {
        if (depth.size() == 1)
            listFolder(*depth.front());
        else
            QtConcurrent::blockingMap(depth, [](Folder *folder) { listFolder(*folder); });
        std::vector<Folder *> next;
        for (Folder *folder : depth) {
            for (const std::unique_ptr<Folder> &sub : folder->subFolders)
                next.push_back(sub.get());
        }
        depth = std::move(next);
    }
}

QSharedPointer<FILE_DATA> fileRecord(QString path, QString name, qint64 size)
{
    auto file = QSharedPointer<FILE_DATA>::create();
    file->path = std::move(path);
    file->name = std::move(name);
    file->size = size;
    return file;
}

// Depth first: a folder's sub-folders, each with all of its files, then the
// folder's own files. At the top of an item, description files stay behind.
void appendFiles(Folder &folder, QList<QSharedPointer<FILE_DATA>> &files, bool itemTop)
{
    for (const std::unique_ptr<Folder> &sub : folder.subFolders)
        appendFiles(*sub, files, false);
    for (FoundFile &file : folder.files) {
        if (itemTop && file.name.contains(QLatin1String("info.txt"), Qt::CaseInsensitive))
            continue;
        QString path = childPath(folder.path, file.name);
        files.append(fileRecord(std::move(path), std::move(file.name), file.size));
    }
}

void appendTree(const QString &folderPath, QList<QSharedPointer<FILE_DATA>> &files, bool itemTop)
{
    Folder root;
    root.path = QDir::cleanPath(QDir(folderPath).absolutePath());
    walk(root);
    appendFiles(root, files, itemTop);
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
    if (QFileInfo(descriptionPath).isFile() && description.open(QIODevice::ReadOnly))
        body = htmlsanitizer::clean(codepage::fromLocal8Bit(description.readAll()));

    if (target.isDir())
        appendTree(path, files, true);
    else if (target.isFile())
        files.append(fileRecord(target.absoluteFilePath(), target.fileName(), target.size()));
}

void CONTENT_DATA::addFolderFiles(const QString &folder)
{
    appendTree(folder, files, false);
}
