#include "SelfElevation.h"

#include "DetachedSpawn.h"
#include "Elevation.h"
#include "ImplementationConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

namespace {

// The arguments after the program as the process received them, whatever
// the application object took from its own copy.
QStringList startArguments()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::arguments().mid(1);
    QStringList arguments;
    for (const QByteArray &argument : file.readAll().split('\0'))
        arguments << QString::fromUtf8(argument);
    arguments.removeLast(); // after the last NUL
    return arguments.mid(1);
}

} // namespace

bool restartedThroughElevation()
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
            elevation, platform::elevationArguments(QCoreApplication::applicationFilePath(), startArguments()),
            installDir, &error)) {
        qWarning().noquote() << elevation << "could not be started:" << error << "- updating without raised rights";
        return false;
    }
    qInfo().noquote() << "the installation needs raised rights: handed over to" << elevation;
    return true;
}
