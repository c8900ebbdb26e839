#include "HandlerMain.h"

#include "DeliverableNames.h"
#include "HandlerUpdateCheck.h"
#include "LogText.h"
#include "SchemeRegistrar.h"
#include "UploadHandler.h"
#include "PrivateSettingsStore.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QStringList>
#include <QTextStream>
#include <QUrl>
#include <QtDebug>

namespace {

// The arguments as the shell gave them. Qt's own options (-platform,
// -style, -stylesheet, ...) are not read from them: the handler's arguments
// come from web pages, and a link must never become an option of Qt's.
QStringList processArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Started without a display (an installer's --register from a terminal,
// for instance) the handler still runs; it never shows a window of its own.
void chooseHeadlessPlatformWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int registerScheme(const SchemeRegistrar &registrar)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (registrar.isRegistered(program)) {
        qInfo().noquote() << "스키마 이미 등록됨(변경 없음):" << registrar.scheme;
        return 0;
    }
    const bool registered = registrar.registerHandler(program);
    qInfo().noquote() << (registered ? "스키마 등록 완료:" : "스키마 등록 실패:") << registrar.scheme;
    return registered ? 0 : 1;
}

int unregisterScheme(const SchemeRegistrar &registrar)
{
    const bool removed = registrar.unregisterHandler();
    qInfo().noquote() << (removed ? "스키마 해제 완료:" : "스키마 해제 실패:") << registrar.scheme;
    return removed ? 0 : 1;
}

} // namespace

int runHandler(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings settings;
    // The store holds the uploader's enciphered password: a first write from
    // here must not create it readable by others.
    makeSettingsStorePrivate(settings.fileName());

    const QStringList arguments = processArguments(argc, argv);
    chooseHeadlessPlatformWithoutDisplay();
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    const QString scheme = QString::fromLatin1(handler::Scheme);
    const SchemeRegistrar registrar(scheme, handler::description());

    QCommandLineParser parser;
    parser.setApplicationDescription(handler::description());
    // The handler's own help option: Qt's would offer --help-all, which
    // lists Qt's options that the handler never reads.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays help on commandline options."));
    parser.addOption(helpOption);
    const QCommandLineOption registerOption(
        QStringLiteral("register"), QStringLiteral("현재 실행 파일을 %1:// 스키마 핸들러로 등록").arg(scheme));
    const QCommandLineOption unregisterOption(
        QStringLiteral("unregister"), QStringLiteral("%1:// 스키마 핸들러 등록 해제").arg(scheme));
    parser.addOption(registerOption);
    parser.addOption(unregisterOption);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("처리할 %1:// URL").arg(scheme));
    if (!parser.parse(arguments)) {
        // Named as the program, not as the settings' application name.
        // The text quotes the refused argument as it came.
        QTextStream(stderr) << deliverable::Handler << ": " << logtext::escaped(parser.errorText()) << '\n';
        return 1;
    }
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    if (parser.isSet(registerOption))
        return registerScheme(registrar);
    if (parser.isSet(unregisterOption))
        return unregisterScheme(registrar);

    if (handler::checkForUpdates(settings, arguments.mid(1)) == handler::UpdateOutcome::End)
        return 0;

    const QStringList links = parser.positionalArguments();
    if (links.isEmpty()) {
        qInfo().noquote() << QStringLiteral("사용법:\n  Drovik --register      스키마 등록\n"
                                            "  Drovik --unregister    스키마 해제\n"
                                            "  Drovik <%1://...>       URL 처리")
                                 .arg(scheme);
        return 0;
    }
    handler::handleUrl(QUrl(links.first(), QUrl::TolerantMode));
    return 0;
}
