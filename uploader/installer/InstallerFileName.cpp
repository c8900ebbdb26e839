#include "InstallerFileName.h"

QString installerFileName(const QUrl &url)
{
    // The decoded path may hold "%2F" or "%5C" turned into separators; the
    // name is what follows the last separator of either kind.
    const QString path = url.path(QUrl::FullyDecoded);
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("tarvex_ym_setup.exe");
    return name;
}
