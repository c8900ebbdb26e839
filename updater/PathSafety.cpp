/*
 * Decides whether a path may be touched: by the spelling of its name, by where it resolves on
 * disk, and by the fingerprint of its content. isInsideFolder is the central test, and
 * removeTreeSafely applies it to every entry before it deletes one. While a ResolvedFolderScope is
 * open for a root, folders already proven are remembered in a shared registry, so repeated tests
 * ask the disk less. The registry and each root's folder set have separate mutexes, which are
 * never held together.
 */
#include "PathSafety.h"

#include "FileOps.h"
#include "Fingerprint.h"
#include "UpdaterNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>


namespace {

const QString kForbidden = QStringLiteral("<>:\"/\\|?*");

// A root of "/" already ends in a slash; adding another would give "//", which no cleaned path
// starts with.
QString slashTerminated(const QString &root)
{
    return root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

// The slash keeps siblings apart: "/opt/app2" starts with "/opt/app" but not with "/opt/app/".
bool isSameOrBelow(const QString &path, const QString &root)
{
    return path == root || path.startsWith(slashTerminated(root));
}

// Folders below one root that an open run has proven: not links, with every
// folder above them up to the root, and resolving inside the root.
struct ResolvedFolders {
    QMutex mutex;
    // Number of open ResolvedFolderScope objects. It is guarded by the registry's mutex; the mutex
    // above guards canonicalRoot and folders.
    int scopes = 0;
    QString canonicalRoot;
    QSet<QString> folders;
};

struct ResolvedRegistry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<ResolvedFolders>> byRoot; // cleaned absolute root
};

ResolvedRegistry &registry()
{
    static ResolvedRegistry r;
    return r;
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Returns null when no scope is open for the root, and the caller then works without a memory. The
// shared pointer keeps the set alive if the last scope closes during a check.
std::shared_ptr<ResolvedFolders> resolvedFoldersOf(const QString &root)
{
    ResolvedRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.byRoot.value(root);
}

// Collects the content of a folder without changing it. Any link, any path outside the root or a
// limit exceeded fails the whole walk, so the lists are of use only after a true result.
struct TreeWalk {
    QString root;
    int entries = 0;
    QStringList files;
    QStringList folders;

    bool walk(const QString &folder, int depth)
    {
        // The starting folder has depth 0, so 64 levels below it are accepted and the 65th is
        // refused.
        if (depth > 64 || entries > 100000)
            return false;
        const QFileInfo info(folder);
        if (!info.isDir() || isLink(folder) || !isInsideFolder(root, folder))
            return false;
        const QFileInfoList list = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &entry : list) {
            ++entries;
            const QString path = entry.absoluteFilePath();
            if (entries > 100000 || isLink(path) || !isInsideFolder(root, path))
                return false;
            if (entry.isDir()) {
                if (!walk(path, depth + 1))
                    return false;
            } else {
                files.append(path);
            }
        }
        // Added after its content, so subfolders come before their parents and can be removed in
        // list order.
        folders.append(QFileInfo(folder).absoluteFilePath());
        return true;
    }
};

} // namespace

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || kForbidden.contains(c))
            return false;
    }
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|COM[1-9¹²³]|LPT[1-9¹²³])$"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot counts: "nul.tar.gz" gives "NUL" and is refused, while
    // "console.txt" gives "CONSOLE" and passes, as the pattern must match the whole stem.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    return !reserved.match(stem).hasMatch();
}

// Compares whole components: "a/../b" matches, "a..b" does not. Only "/" separates, so backslashes
// have to be converted first.
bool hasDotDotComponent(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return parts.contains(QStringLiteral(".."));
}

bool normalizeRelativePath(const QString &path, QString *normalized)
{
    if (!normalized)
        return false;
    // "\" is a separator in names from the manifest and the journal on every
    // platform; QDir::fromNativeSeparators leaves it alone on Linux.
    QString p = QDir::fromNativeSeparators(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty())
        return false;
    // A colon would allow a drive such as "C:" or a named stream on Windows; it is refused on
    // every platform.
    if (p.startsWith(QLatin1Char('/')) || p.contains(QLatin1Char(':')) || hasDotDotComponent(p))
        return false;
    const QStringList parts = p.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // The updater's own files at the top of the installation are never a
    // target: neither the backup root nor the test build's fault plan.
    if (parts.first().compare(QLatin1String(updaternames::BackupRoot), Qt::CaseInsensitive) == 0
        || parts.first().compare(QLatin1String(updaternames::FaultPlan), Qt::CaseInsensitive) == 0)
        return false;
    // Empty parts were kept by the split, so "a//b" and "a/" fail here, as does "./a", instead of
    // being tidied up by cleanPath.
    for (const QString &part : parts) {
        if (!isSafeFileName(part))
            return false;
    }
    const QString cleaned = QDir::cleanPath(p);
    if (cleaned.isEmpty() || cleaned == QLatin1String("."))
        return false;
    *normalized = cleaned;
    return true;
}

bool isLink(const QString &path)
{
    const QFileInfo info(path);
    // Qt does not report a Windows junction as a symbolic link, so it needs its own test.
    return info.isSymLink() || info.isJunction();
}

bool existsOrLink(const QString &path)
{
    // exists() follows links and is false for a dangling one, although the name is taken.
    return QFileInfo::exists(path) || isLink(path);
}

// True when the path is the root or lies below it, has no link from the root down, and resolves
// inside the root. The path need not exist. Empty arguments and a path that is itself a link are
// refused.
bool isInsideFolder(const QString &rootFolder, const QString &path)
{
    if (rootFolder.isEmpty() || path.isEmpty() || isLink(path))
        return false;
    const QString root = QDir::cleanPath(QFileInfo(rootFolder).absoluteFilePath());
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!isSameOrBelow(cleaned, root))
        return false;
    const std::shared_ptr<ResolvedFolders> resolved = resolvedFoldersOf(root);
    // With a null mutex the locker does nothing, which is the case when no scope is open.
    QMutexLocker lock(resolved ? &resolved->mutex : nullptr);

    // No folder between the root and the path may be a link, even one that
    // points back inside. Folders this run already proved are not asked again.
    const QStringList components =
        cleaned.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString reached = root;
    for (const QString &component : components) {
        reached = slashTerminated(reached) + component;
        if (resolved && resolved->folders.contains(reached))
            continue;
        if (isLink(reached))
            return false;
    }

    // The nearest existing ancestor decides for paths not created yet.
    QString anchor = QFileInfo(cleaned).isDir() ? cleaned : QFileInfo(cleaned).absolutePath();
    if (resolved && resolved->folders.contains(anchor))
        return true;
    // For "/app/a/b/f" with only "/app/a" on disk, the search starts at "/app/a/b" and stops at
    // "/app/a". Reaching the top of the file system without a match is a refusal.
    while (!QFileInfo::exists(anchor) && !isLink(anchor)) {
        const QString parent = QFileInfo(anchor).absolutePath();
        if (parent == anchor)
            return false;
        anchor = parent;
    }
    if (resolved && (resolved->folders.contains(anchor) || (anchor == root && !resolved->canonicalRoot.isEmpty())))
        return true;
    QString canonicalRoot;
    if (resolved && !resolved->canonicalRoot.isEmpty())
        canonicalRoot = resolved->canonicalRoot;
    else
        canonicalRoot = QDir::cleanPath(QFileInfo(root).canonicalFilePath());
    // Both sides are resolved before comparing, so a link above the root does not make its own
    // content look foreign. An empty result means that the path could not be resolved.
    const QString canonicalAnchor = QFileInfo(anchor).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalAnchor.isEmpty())
        return false;
    const bool inside = isSameOrBelow(canonicalAnchor, canonicalRoot);
    if (inside && resolved) {
        // The anchor and the folders above it up to the root were just
        // proven: none is a link and the anchor resolves inside.
        resolved->canonicalRoot = canonicalRoot;
        // The loop ends only on reaching the root, so the anchor must lie below it.
        if (isSameOrBelow(anchor, root) && anchor != root && QFileInfo(anchor).isDir()) {
            for (QString folder = anchor; folder != root; folder = QFileInfo(folder).absolutePath())
                resolved->folders.insert(folder);
        }
    }
    return inside;
}

ResolvedFolderScope::ResolvedFolderScope(const QString &root) : root(cleanAbsolute(root))
{
    ResolvedRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // The key is the cleaned member, not the parameter of the same name, since isInsideFolder
    // looks up the cleaned form. Scopes for the same root share one set.
    std::shared_ptr<ResolvedFolders> &folders = r.byRoot[this->root];
    if (!folders)
        folders = std::make_shared<ResolvedFolders>();
    ++folders->scopes;
}

ResolvedFolderScope::~ResolvedFolderScope()
{
    ResolvedRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.byRoot.find(root);
    if (it != r.byRoot.end() && --it.value()->scopes == 0)
        r.byRoot.erase(it);
}

// Drops the folder and everything below it from the set of each open scope, so the next
// isInsideFolder asks the disk again. A folder that was replaced by a link would otherwise still
// count as proven.
void forgetResolvedFolder(const QString &path)
{
    const QString cleaned = cleanAbsolute(path);
    QVector<std::shared_ptr<ResolvedFolders>> all;
    {
        ResolvedRegistry &r = registry();
        QMutexLocker lock(&r.mutex);
        for (const std::shared_ptr<ResolvedFolders> &folders : qAsConst(r.byRoot))
            all.append(folders);
    }
    // Works on a copy of the list, so the registry's mutex is released before a folder set is
    // locked.
    for (const std::shared_ptr<ResolvedFolders> &folders : qAsConst(all)) {
        QMutexLocker lock(&folders->mutex);
        for (auto it = folders->folders.begin(); it != folders->folders.end();) {
            if (isSameOrBelow(*it, cleaned))
                it = folders->folders.erase(it);
            else
                ++it;
        }
    }
}

// The walk finishes before the first deletion, so a tree with a link anywhere in it is left
// untouched. After that, a failed removal does not stop the others but makes the result false.
bool removeTreeSafely(const QString &root, const QString &folder)
{
    TreeWalk walk;
    walk.root = root;
    if (!walk.walk(folder, 0))
        return false;
    bool ok = true;
    for (const QString &file : qAsConst(walk.files))
        ok = FileOps::removeFile(file) && ok;
    for (const QString &dir : qAsConst(walk.folders))
        ok = FileOps::removeEmptyFolder(dir) && ok;
    return ok;
}

QString fileMd5Hex(const QString &path)
{
    return fingerprint::ofFile(path, fingerprint::Md5).md5;
}

QString fileSha256Hex(const QString &path)
{
    return fingerprint::ofFile(path, fingerprint::Sha256).sha256;
}

// False for a negative size, for anything but a file and for a failed read. The size in the folder
// entry is compared first, which spares hashing a file that cannot match.
bool matchesFingerprint(const QString &path, qint64 size, const QString &sha256)
{
    if (size < 0)
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() != size)
        return false;
    // The size is judged on the bytes that were hashed, not only on the
    // folder entry.
    const fingerprint::FileFingerprint actual = fingerprint::ofFile(path, fingerprint::Sha256);
    return actual.ok && actual.size == size && actual.sha256.compare(sha256, Qt::CaseInsensitive) == 0;
}
