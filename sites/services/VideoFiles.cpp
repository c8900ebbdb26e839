/*
 * Judges by the file name's ending, never by content, once the path is known to be an existing
 * regular file.
 */
#include "SharedUtilities.h"

#include <QFileInfo>

bool isVideoFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    // A substring test on purpose: "rmvb" and "mpeg4" count as videos too.
    static const char *const videoSuffixes[] = {"avi", "mp4", "mkv", "mpeg", "wmv", "mpg",
                                                "asf", "tp",  "k3g", "vob",  "skm", "rm",
                                                "flv", "mka", "mov", "webm"};
    // suffix() is the text after the last dot: "a.mp4.txt" yields "txt" and is no video.
    const QString suffix = info.suffix();
    for (const char *video : videoSuffixes)
        if (suffix.contains(QLatin1String(video), Qt::CaseInsensitive))
            return true;
    return false;
}
