#include "SelfElevation.h"

#include "DetachedSpawn.h"
#include "Elevation.h"
#include "ImplementationConfig.h"

#include <QCoreApplication>
#include <QDebug>

bool restartedThroughElevation(const QStringList &arguments)
{
    const QString installDir = QCoreApplication::applicationDirPath();
    if (!platform::needsElevation({installDir}))
        return false;
    QString problem;
    const QString elevation = platform::usableElevationProgram(
        ImplementationConfig::instance().value(QString::fromLatin1(ImplementationConfig::ElevationProgram)),
        &problem);
    if (elevation.isEmpty()) {
        qWarning().noquote() << problem << "- updating without raised rights";
        return false;
    }
    QString error;
    if (!platform::spawnDetachedWithParent(
            elevation, platform::elevationArguments(QCoreApplication::applicationFilePath(), arguments),
            installDir, &error)) {
        qWarning().noquote() << elevation << "could not be started:" << error << "- updating without raised rights";
        return false;
    }
    qInfo().noquote() << "the installation needs raised rights: handed over to" << elevation;
    return true;
}
