/*
 * Derives a new file's mode by masking the folder's bits in two steps: read and write for every
 * file, execute only when the caller asks or the first bytes show a program.
 */
#include "InstallMode.h"

#include <QFile>
#include <QFileInfo>

bool looksExecutable(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!");
}

QFileDevice::Permissions newFileMode(const QString &installDir, const QString &file, bool runAfterUpdate)
{
    const QFileDevice::Permissions folder = QFileInfo(installDir).permissions();
    const QFileDevice::Permissions readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QFileDevice::Permissions execute =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFileDevice::Permissions mode = (folder & readWrite) | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A folder with 0750 gives a data file 0640 and a program 0750; with 0550 the forced owner
    // bits still give 0640 and 0750.
    if (runAfterUpdate || looksExecutable(file))
        mode |= (folder & execute) | QFileDevice::ExeOwner;
    return mode;
}
