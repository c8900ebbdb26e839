// Folders the run creates for new files. Each is written to the session's
// record before it is made, so that a rollback in this process and the
// recovery of a session cut short both remove the ones left empty again.

#include "Updater.h"

#include "FileOps.h"
#include "PathSafety.h"
#include "UpdaterNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A record larger than this is not the updater's own and is not followed.
constexpr qint64 MaxRecordBytes = 1024 * 1024;

} // namespace

QString Updater::createdFoldersRecord() const
{
    return sessionDir.isEmpty() ? QString() : QDir(sessionDir).filePath(QLatin1String(updaternames::CreatedFolders));
}

bool Updater::makeTargetFolder(const QString &folder)
{
    const QString root = QDir::cleanPath(QFileInfo(installDir).absoluteFilePath());
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!isInsideInstallDir(clean))
        return false;
    QStringList missing;
    for (QString probe = clean; probe != root && !existsOrLink(probe); probe = QFileInfo(probe).absolutePath())
        missing.prepend(QDir(root).relativeFilePath(probe));
    if (missing.isEmpty())
        return QFileInfo(clean).isDir();

    const QString record = createdFoldersRecord();
    if (record.isEmpty() || !isInsideInstallDir(sessionDir) || !FileOps::makePath(sessionDir)
        || !isInsideInstallDir(record))
        return false;
    for (const QString &relative : qAsConst(missing)) {
        createdFolders.append(relative);
        if (!FileOps::writeFileAtomically(record, createdFolders.join(QLatin1Char('\n')).toUtf8() + '\n'))
            return false;
        const QString path = QDir(root).filePath(relative);
        if (!isInsideInstallDir(path) || !FileOps::makePath(path))
            return false;
    }
    return true;
}

void Updater::removeCreatedFolders()
{
    QStringList folders = createdFolders;
    const QString record = createdFoldersRecord();
    QFile file(record);
    if (!record.isEmpty() && isInsideInstallDir(record) && QFileInfo(record).isFile()
        && QFileInfo(record).size() <= MaxRecordBytes && file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString relative = QString::fromUtf8(line);
            if (!relative.isEmpty() && !folders.contains(relative))
                folders.append(relative);
        }
    }
    // Inner folders first; a folder that holds anything stays.
    for (int i = folders.size() - 1; i >= 0; --i) {
        QString relative;
        if (!normalizeRelativePath(folders.at(i), &relative))
            continue;
        const QString path = QDir::cleanPath(installDir + QLatin1Char('/') + relative);
        const QFileInfo info(path);
        if (!info.isDir() || isLink(path) || !isInsideInstallDir(path)
            || !QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            continue;
        FileOps::removeEmptyFolder(path);
    }
    createdFolders.clear();
}
