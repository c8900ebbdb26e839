#include "FileDialogPaths.h"

QStringList withoutEnclosingFirst(QStringList paths)
{
    if (paths.size() >= 2 && paths.at(1).contains(paths.at(0)))
        paths.removeFirst();
    return paths;
}
