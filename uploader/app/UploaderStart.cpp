#include "UploaderStart.h"

#include "ApplicationSetup.h"
#include "DeliverableNames.h"
#include "ImplementationConfig.h"
#include "InstallDownloadDialog.h"
#include "PrivateSettingsStore.h"
#include "SharedUtilities.h"
#include "SingleInstanceGuard.h"
#include "SiteDB.h"
#include "VersionCheck.h"
#include "VersionFetch.h"
#include "kxControlFactory.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTranslator>
#include <QUrl>
#include <QWebEngineProfile>
#include <QtDebug>

namespace {

// Brings the running uploader's main window forward, as a second start asks.
void bringMainWindowForward()
{
    // The window is found by its title, so a request handled before the main window exists matches
    // nothing and is dropped.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() != mainwindow::windowTitleText())
            continue;
        // raise() alone would leave a minimized window minimized; showNormal() restores it first.
        widget->showNormal();
        widget->raise();
        widget->activateWindow();
        widget->update();
        qInfo() << "a second start brought the main window forward";
        return;
    }
}

// The updater restarts the uploader with the arguments "version" and a build
// number; such a run must not start the updater again.
bool restartedByUpdater(const QStringList &arguments)
{
    // Argument 0 is the program itself, so {"uploader.exe", "version", "120"} gives true. The size
    // test must come first, as at(1) needs two entries.
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("version");
}

enum class VersionOutcome { GoOn, End };

// Turns the fetched document and the stored settings into one decision and carries it out. End
// makes runUploader return before the client check.
VersionOutcome checkVersion(QNetworkAccessManager &manager, QSettings &settings, const QStringList &arguments)
{
    const QByteArray document = versioncheck::fetchVersionDocument(manager, versioncheck::versionDocumentUrl());
    // On a first run neither key is stored, so the decision is made with "N" and build 0.
    const QString beta = settings.value(QStringLiteral("beta"), QStringLiteral("N")).toString();
    const int storedBuild = settings.value(QStringLiteral("update_version"), 0).toInt();
    const versioncheck::Decision decision =
        versioncheck::decide(document, beta, storedBuild, restartedByUpdater(arguments));

    switch (decision.action) {
    case versioncheck::Action::OfferInstaller: {
        // The dialog's result is not looked at: the run ends however it is closed.
        InstallDownloadDialog dialog(versioncheck::installerUrl(), decision.installerVersion, nullptr);
        dialog.exec();
        return VersionOutcome::End;
    }
    case versioncheck::Action::StartUpdater: {
        const QString updater = QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
            + QDir::separator() + QString::fromLatin1(deliverable::Updater);
        startElevated(updater, {QStringLiteral("/APP")});
        return VersionOutcome::End;
    }
    case versioncheck::Action::Continue:
        if (decision.updateSkipped)
            qWarning() << "build" << decision.build << "is still announced after the updater ran; not starting it again";
        return VersionOutcome::GoOn;
    }
    // Reached only if the action is none of the three values above, since each case returns.
    return VersionOutcome::GoOn;
}

} // namespace

bool checkUploadClient()
{
    if (kxControlFactory::instance()->tarvexControl()->initUploadControl())
        return true;
    showAlert(QStringLiteral("Tarvex 업로드 클라이언트가 설치되지 않았습니다. 설치후 다시 실행 해주세요."));
    const QUrl download = ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::TarvexApp),
                                                               QStringLiteral("/app/Tarvex_uploader.exe"));
    QDesktopServices::openUrl(QUrl::fromUserInput(download.toString()));
    return false;
}

int runUploader(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings settings;
    makeSettingsStorePrivate(settings.fileName());

    qputenv("QT_OPENGL", "angle");
    qputenv("QT_ENABLE_SOFTWARE_RENDERING", "1");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // WebEngine needs it before the application
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    const QString webCachePath = configureWebEngineProfile();

    QTranslator translator;
    loadKoreanTranslation(translator);
    QApplication::installTranslator(&translator);

    SingleInstanceGuard instance(QStringLiteral("tarvex_yomdar"));
    if (!instance.tryAcquire()) {
        instance.notifyPrimary();
        return 0;
    }
    QObject::connect(&instance, &SingleInstanceGuard::activationRequested, &bringMainWindowForward);

    SiteDB::instance();
    installEmbeddedFonts();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/project.ico")));
    app.setStyleSheet(buildApplicationStyleSheet());

    QNetworkAccessManager versionManager;
    if (checkVersion(versionManager, settings, app.arguments()) == VersionOutcome::End)
        return 0;
    if (!checkUploadClient())
        return 0;

    QWebEngineProfile::defaultProfile()->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // The cache folder was logged when it was set; only a change since then
    // is news.
    if (QWebEngineProfile::defaultProfile()->cachePath() != webCachePath)
        qDebug().noquote() << QWebEngineProfile::defaultProfile()->cachePath();

    mainwindow window(nullptr, Qt::WindowFlags());
    window.show();
    qInfo() << "main window shown";
    return app.exec();
}
