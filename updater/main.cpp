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

    // Qt reads its own options (-platform, -platformpluginpath, -style, ...)
    // from the arguments it is given, and the handler's arguments forwarded
    // here come from a web page: Qt gets the program name alone, and the
    // command line is read from the list kept before.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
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

    const UpdaterCommandLine commandLine = parseUpdaterCommandLine(arguments);
    int result = 0;
    {
        Updater dialog(commandLine.mode, commandLine.forwardedArguments);
        dialog.show();
        result = app.exec();
    }
    return result;
}
