#include "FileListSeparators.h"

#include "ContentData.h"
#include "SharedUtilities.h"

#include <QDir>
#include <QtDebug>

namespace filelist {

const QString FieldSeparator = QStringLiteral("||");
const QString EntrySeparator = QStringLiteral("<>");

bool fitsInFileList(const QString &value)
{
    for (const QString &separator : {FieldSeparator, EntrySeparator}) {
        if (value.contains(separator))
            return false;
        // Every part of a separator but the whole: its first characters at
        // the value's end, its last characters at the value's start.
        for (int length = 1; length < separator.size(); ++length) {
            if (value.endsWith(separator.left(length)) || value.startsWith(separator.right(length)))
                return false;
        }
    }
    return true;
}

QString firstUnlistablePath(const CONTENT_DATA &content, const QString &rootPath)
{
    if (!fitsInFileList(content.path))
        return content.path;
    if (!fitsInFileList(rootPath))
        return rootPath;
    for (const QSharedPointer<FILE_DATA> &file : content.files) {
        if (file && !fitsInFileList(file->path))
            return file->path;
    }
    return QString();
}

bool acceptForFileList(const CONTENT_DATA &content, const QString &rootPath)
{
    const QString path = firstUnlistablePath(content, rootPath);
    if (path.isEmpty())
        return true;
    qWarning() << "registration refused: a path holds a separator of the site's file list:" << path;
    showAlert(QStringLiteral("파일 이름이나 폴더 이름에 \"||\" 또는 \"<>\"가 들어 있거나 \"|\", \"<\", \">\"로 "
                             "시작하거나 끝나서 사이트에 보낼 수 없습니다. 이름을 바꾼 뒤 다시 등록해 주세요.\n%1")
                  .arg(QDir::toNativeSeparators(path)));
    return false;
}

} // namespace filelist
