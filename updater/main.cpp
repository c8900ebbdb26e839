// The updater program: reads its command line and runs one update dialog.

#include "FailureNotifier.h"
#include "FileOps.h"
#include "ImplementationConfig.h"
#include "UpdaterCommandLine.h"
#include "Updater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QSettings>

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    QSettings::setDefaultFormat(QSettings::NativeFormat);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    // Message boxes can be recorded to a file instead of shown, so that an
    // unattended run never waits on a modal box. Only the installation's own
    // settings file can ask for this.
    failurenotifier::setRecordFile(
        ImplementationConfig::instance().value(QStringLiteral("updater/message_record")));

    // A fault plan left in the installation by a test applies to this run only.
    FileOps::armFromInstallation(QCoreApplication::applicationDirPath());

    const UpdaterCommandLine commandLine = parseUpdaterCommandLine(app.arguments().mid(1));
    int result = 0;
    {
        Updater dialog(commandLine.mode, commandLine.forwardedArguments);
        dialog.show();
        result = app.exec();
    }
    return result;
}
