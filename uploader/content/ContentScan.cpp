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
#include <QtDebug>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <climits>
#include <cstdlib>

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
    bool throughLink = false; // reached through a link to a folder
    bool opened = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::unique_ptr<Folder>> subFolders; // in name order
    std::vector<FoundFile> files;                    // in name order
};

// What bounds one walk: the real path of the chosen folder, inside which
// every link must lead, and the folders entered so far (by device and
// inode), each of which is entered only once.
struct WalkBounds {
    QByteArray realRoot;
    std::set<std::pair<dev_t, ino_t>> entered;
};

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct FoundFolder {
    QString name;
    bool throughLink = false;
};

// Names compared character by character by code, as QString::compare does.
template <typename Found>
bool byName(const Found &a, const Found &b)
{
    return a.name.compare(b.name) < 0;
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// Whether the link at `linkPath` ends inside the chosen folder. The check
// is made on the link's final target, so a chain of links that wanders out
// and back is judged by where it ends.
bool leadsInside(const QByteArray &linkPath, const QByteArray &realRoot)
{
    const QByteArray target = realPath(linkPath);
    if (target.isEmpty() || realRoot.isEmpty())
        return false;
    if (realRoot == "/" || target == realRoot)
        return true;
    return target.startsWith(realRoot + '/');
}

// Lists one folder: its sub-folders (links to folders included) and its
// regular files (links to them included); FIFOs, sockets, devices, dangling
// links and links that lead out of the chosen folder are left out. A folder
// that cannot be opened lists nothing. Runs on pool threads: it reads
// `bounds` but never changes it.
void listFolder(Folder &folder, const WalkBounds &bounds)
{
    const QByteArray folderPath = QFile::encodeName(folder.path);
    const int fd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        ::close(fd);
        return;
    }
    folder.device = self.st_dev;
    folder.inode = self.st_ino;
    // A folder met before is not read again (see enterOnce).
    if (bounds.entered.count({folder.device, folder.inode})) {
        ::close(fd);
        return;
    }
    DIR *stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        return;
    }
    folder.opened = true;
    std::vector<FoundFolder> folders;
    while (const dirent *entry = ::readdir(stream)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        // A folder's type is known from the stream; a file needs its size,
        // and a link or an unknown type is looked at by the same stat.
        bool isFolder = entry->d_type == DT_DIR;
        bool isLink = false;
        qint64 size = 0;
        if (!isFolder) {
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                const QByteArray linkPath = folderPath + '/' + entry->d_name;
                if (!leadsInside(linkPath, bounds.realRoot)) {
                    if (::fstatat(fd, entry->d_name, &info, 0) == 0) // a dangling link is no loss
                        qWarning() << "content scan: left out, the link leads outside the chosen folder:"
                                   << QFile::decodeName(linkPath);
                    continue;
                }
                if (::fstatat(fd, entry->d_name, &info, 0) != 0)
                    continue;
                isLink = true;
            }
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
        if (isFolder)
            folders.push_back({std::move(name), isLink});
        else
            folder.files.push_back({std::move(name), size});
    }
    ::closedir(stream);

    std::sort(folders.begin(), folders.end(), byName<FoundFolder>);
    std::sort(folder.files.begin(), folder.files.end(), byName<FoundFile>);
    folder.subFolders.reserve(folders.size());
    for (const FoundFolder &sub : folders) {
        auto child = std::make_unique<Folder>();
        child->path = childPath(folder.path, sub.name);
        child->throughLink = sub.throughLink;
        folder.subFolders.push_back(std::move(child));
    }
}

// Marks a listed folder as entered; a folder that was entered before (by
// another path: a link, a bind mount) is emptied, so that its files are
// listed once and a loop ends.
bool enterOnce(Folder &folder, WalkBounds &bounds)
{
    if (folder.opened && bounds.entered.insert({folder.device, folder.inode}).second)
        return true;
    folder.subFolders.clear();
    folder.files.clear();
    return false;
}

// Reads the whole tree below `root`, one depth at a time. Folders reached
// through a link come after all real folders: a link inside the chosen
// folder leads to a folder that the real walk reaches as well, and there
// its files keep their real paths.
void walk(Folder &root, WalkBounds &bounds)
{
    std::vector<Folder *> depth{&root};
    std::vector<Folder *> throughLinks;
    while (!depth.empty() || !throughLinks.empty()) {
        if (depth.empty())
            depth.swap(throughLinks);
        if (depth.size() == 1)
            listFolder(*depth.front(), bounds);
        else
            QtConcurrent::blockingMap(depth, [&bounds](Folder *folder) { listFolder(*folder, bounds); });
        std::vector<Folder *> next;
        for (Folder *folder : depth) {
            if (!enterOnce(*folder, bounds))
                continue;
            for (const std::unique_ptr<Folder> &sub : folder->subFolders)
                (sub->throughLink ? throughLinks : next).push_back(sub.get());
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
    WalkBounds bounds;
    bounds.realRoot = realPath(QFile::encodeName(root.path));
    walk(root, bounds);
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
