#pragma once
// Path rules of the updater: acceptable file names, validated relative paths,
// containment in the installation folder (links never followed out of it),
// safe removal of a folder tree, and the file fingerprints. None of them
// reports a message; the callers log and decide.

#include <QString>
#include <QtGlobal>

// One path component that is acceptable on every file system the
// installation may live on (no device names, no separators, no controls).
bool isSafeFileName(const QString &name);

// True when a "/"-separated part of the path is exactly "..".
bool hasDotDotComponent(const QString &path);

// Validates a relative path from outside data ("\" and "/" both separate)
// and stores its cleaned "/" form; refuses absolute paths, drive letters,
// "..", empty or "." parts, unsafe names and the backup root as first part.
bool normalizeRelativePath(const QString &path, QString *normalized);

// True when the path names a symbolic link (dangling ones included).
bool isLink(const QString &path);

// True when something is at the path, a dangling link included.
bool existsOrLink(const QString &path);

// Containment of `path` in the folder `root`: neither the path nor any folder
// between the root and it is a link, and its nearest existing ancestor
// resolves inside the root. Compared case-sensitively, as the file system does.
bool isInsideFolder(const QString &root, const QString &path);

// While a scope is open for a root, the folders below it that a check has
// proven (not links, nor any folder above them, and resolving inside) are
// not asked about again: the root is fixed for the run, and a folder the run
// proved stays proven until the run itself renames or removes it
// (FileOps forgets it then). The path checked is always asked about itself.
class ResolvedFolderScope {
public:
    explicit ResolvedFolderScope(const QString &root);
    ~ResolvedFolderScope();
    ResolvedFolderScope(const ResolvedFolderScope &) = delete;
    ResolvedFolderScope &operator=(const ResolvedFolderScope &) = delete;

private:
    QString root;
};
// The folder at `path` and every folder below it must be proven afresh.
void forgetResolvedFolder(const QString &path);

// Removes `folder` and everything in it, or nothing at all when the tree
// holds a link, leaves `root`, is deeper than 64 levels or holds more than
// 100000 entries. True only when everything was removed.
bool removeTreeSafely(const QString &root, const QString &folder);

// Lower-case hexadecimal MD5 / SHA-256 of a regular file; empty when the
// path is not a regular file or cannot be read.
QString fileMd5Hex(const QString &path);
QString fileSha256Hex(const QString &path);

// The path is a regular file of `size` bytes whose SHA-256 is `sha256`
// (compared ignoring letter case); false for a negative size.
bool matchesFingerprint(const QString &path, qint64 size, const QString &sha256);
