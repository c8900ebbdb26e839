#include "SchemeDesktopHandler.h"

#include "DesktopEntryExec.h"
#include "MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {
namespace {

// The raw value of a key of the [Desktop Entry] group; null when missing.
QString desktopEntryValue(const QString &filePath, const QString &key)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header switches the flag off, so an Exec key in an action group is not
            // mistaken for the main one.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // The value stays escaped as in the file, which is what isInstalledFor() needs to compare
        // it with execLine().
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace

SchemeDesktopHandler::SchemeDesktopHandler(const QString &scheme, const QString &name)
    : scheme(scheme), name(name)
{
}

QString SchemeDesktopHandler::desktopId() const
{
    return scheme + QStringLiteral("-handler.desktop");
}

QString SchemeDesktopHandler::desktopFilePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)
           + QLatin1Char('/') + desktopId();
}

QString SchemeDesktopHandler::mimeType() const
{
    return QStringLiteral("x-scheme-handler/") + scheme;
}

QString SchemeDesktopHandler::execLine(const QString &program)
{
    return escapeDesktopString(execArgument(program) + QStringLiteral(" -- %u"));
}

QString SchemeDesktopHandler::entryText(const QString &program) const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeDesktopString(name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + execLine(program) + QLatin1Char('\n');
    text += QStringLiteral("MimeType=") + mimeType() + QStringLiteral(";\n");
    // Keeps the entry out of application menus; it can still be used to open links.
    text += QStringLiteral("NoDisplay=true\n");
    text += QStringLiteral("Terminal=false\n");
    return text;
}

bool SchemeDesktopHandler::isInstalledFor(const QString &program) const
{
    const QString path = desktopFilePath();
    // This is a text comparison, so an entry that starts the same program with a different
    // spelling counts as not installed.
    if (desktopEntryValue(path, QStringLiteral("Exec")) != execLine(program))
        return false;
    const QStringList types =
        desktopEntryValue(path, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return types.contains(mimeType()) && MimeAppsList().defaultApplication(mimeType()) == desktopId();
}

bool SchemeDesktopHandler::install(const QString &program) const
{
    const QString path = desktopFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText(program).toUtf8());
    if (!file.commit())
        return false;
    // The entry is committed first, so the list is not pointed at an entry that could not be
    // written. If this last step fails, the entry stays on disk.
    return MimeAppsList().setDefaultApplication(mimeType(), desktopId());
}

bool SchemeDesktopHandler::remove() const
{
    // Both removals are tried even if the first fails, and their results are joined only at the
    // end.
    const bool associationsGone = MimeAppsList().removeApplication(mimeType(), desktopId());
    const QFileInfo entry(desktopFilePath());
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well to
    // have such a link removed.
    const bool entryGone = (!entry.exists() && !entry.isSymLink()) || QFile::remove(entry.filePath());
    return associationsGone && entryGone;
}

} // namespace platform
