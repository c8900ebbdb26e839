// The updater program: reads its command line and runs one update dialog.
// Built twice: the shipped Updater, and the test program (UPDATER_TEST_HOOKS)
// that the tests run, with the fault plan and the message record.

#include "FailureNotifier.h"
#include "ImplementationConfig.h"
#include "SelfElevation.h"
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

#ifdef UPDATER_TEST_HOOKS
    // The test program records its message boxes to the file its settings
    // name, so that an unattended run never waits on a modal box.
    failurenotifier::setRecordFile(
        ImplementationConfig::instance().value(QStringLiteral("updater/message_record")));
#endif

    // Without the rights to change the installation, the elevated run does it.
    if (restartedThroughElevation())
        return 0;

    const UpdaterCommandLine commandLine = parseUpdaterCommandLine(app.arguments().mid(1));
    int result = 0;
    {
        Updater dialog(commandLine.mode, commandLine.forwardedArguments);
        dialog.show();
        result = app.exec();
    }
    return result;
}
