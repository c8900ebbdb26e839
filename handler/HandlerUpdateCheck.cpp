/*
 * Fetches the version document, has versioncheck::decide weigh it against the stored settings, and
 * acts on the answer. The outcome tells the caller whether to go on to the link or to end this
 * run. The pending build number in the settings carries state from one handler process to the next
 * and breaks the loop of updater and handler restarting each other.
 */
#include "HandlerUpdateCheck.h"

#include "DeliverableNames.h"
#include "InstallDownloadDialog.h"
#include "SharedUtilities.h"
#include "VersionCheck.h"
#include "VersionFetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QtDebug>

namespace handler {

UpdateOutcome checkForUpdates(QSettings &settings, const QStringList &handlerArguments)
{
    QNetworkAccessManager manager;
    const QByteArray document =
        versioncheck::fetchVersionDocument(manager, versioncheck::versionDocumentUrl());
    const QString beta = settings.value(QStringLiteral("beta"), QStringLiteral("N")).toString();
    const int storedBuild = settings.value(QStringLiteral("update_version"), 0).toInt();
    const versioncheck::Decision decision = versioncheck::decide(document, beta, storedBuild);
    const QString pendingKey = QString::fromLatin1(PendingUpdateKey);

    switch (decision.action) {
    case versioncheck::Action::OfferInstaller: {
        InstallDownloadDialog dialog(versioncheck::installerUrl(), decision.installerVersion, nullptr);
        dialog.exec();
        return UpdateOutcome::End;
    }
    case versioncheck::Action::StartUpdater: {
        // With build 120 on offer, the first run stores 120 and starts the updater. If the
        // restarted handler is offered 120 again, it matches, clears the number and handles the
        // link. A different build, say 121, does not match and starts the updater. The contains
        // test keeps a missing entry from reading as build 0.
        if (settings.contains(pendingKey) && settings.value(pendingKey).toInt() == decision.build) {
            // Back from the updater without the build installed: handle the
            // link now; the next link tries the update again.
            qWarning().noquote() << "[Drovik] 업데이트가 설치되지 않았습니다. 빌드" << decision.build
                                 << "- 업데이트를 다시 시작하지 않고 URL을 처리합니다.";
            settings.remove(pendingKey);
            return UpdateOutcome::HandleLink;
        }
        settings.setValue(pendingKey, decision.build);
        // Written out before the updater starts, because the handler it restarts is another
        // process and must find the number.
        settings.sync();
        const QString updater = QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                                + QDir::separator() + QString::fromLatin1(deliverable::Updater);
        qInfo().noquote() << "[Drovik] 새 빌드" << decision.build << "- 업데이트 프로그램을 시작합니다.";
        startElevated(updater, QStringList{QStringLiteral("/WEB")} + handlerArguments);
        return UpdateOutcome::End;
    }
    case versioncheck::Action::Continue:
        // No update is due, so a leftover number is dropped and cannot hold back a later attempt.
        if (settings.contains(pendingKey))
            settings.remove(pendingKey);
        return UpdateOutcome::HandleLink;
    }
    return UpdateOutcome::HandleLink;
}

} // namespace handler
