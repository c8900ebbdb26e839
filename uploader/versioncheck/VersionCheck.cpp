/*
 * Turns the version document and the stored settings into one decision, with no network or
 * settings access of its own. A newer installer is tested first and ends the decision, so the
 * build is then not read and stays 0.
 */
#include "VersionCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

namespace versioncheck {

namespace {
// "42" gives 42; the number 42, "4.2", an empty text and a value beyond int all give 0, which is
// not newer than a stored build of 0.
int buildNumber(const QJsonValue &value)
{
    if (!value.isString())
        return 0; // a JSON number is not a build text
    bool ok = false;
    const int number = value.toString().toInt(&ok, 10);
    return ok ? number : 0;
}
} // namespace

Decision decide(const QByteArray &documentText, const QString &betaSetting, int storedBuild,
                bool restartedByUpdater)
{
    const QJsonObject document = QJsonDocument::fromJson(documentText).object();
    Decision decision;

    const QJsonValue installValue = document.value(QStringLiteral("install_version"));
    decision.installerVersion = installValue.isString() ? installValue.toString() : QString();
    const QString announced = installValue.isString() ? installValue.toString()
                                                      : QString::fromLatin1(BaseInstallerVersion);
    const QVersionNumber offered = QVersionNumber::fromString(announced).normalized();
    const QVersionNumber base = QVersionNumber::fromString(QLatin1String(BaseInstallerVersion)).normalized();
    if (QVersionNumber::compare(offered, base) > 0) {
        decision.action = Action::OfferInstaller;
        return decision;
    }

    const bool beta = betaSetting.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    decision.build = buildNumber(document.value(beta ? QStringLiteral("update_beta_version")
                                                     : QStringLiteral("update_version")));
    if (decision.build > storedBuild) {
        if (restartedByUpdater)
            decision.updateSkipped = true;
        else
            decision.action = Action::StartUpdater;
    }
    return decision;
}

} // namespace versioncheck
