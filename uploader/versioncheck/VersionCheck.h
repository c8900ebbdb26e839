#pragma once
// What the update server's version document asks of a starting program:
// download a newer installer, start the updater for a newer build, or go on.

#include <QByteArray>
#include <QString>

namespace versioncheck {

enum class Action { Continue, OfferInstaller, StartUpdater };

struct Decision {
    Action action = Action::Continue;
    // The document's "install_version" text for the installer dialog; empty
    // when missing or not a JSON string.
    QString installerVersion;
    // The announced build number (of the beta channel when chosen).
    int build = 0;
    // A newer build that was not acted on because this run was started by
    // the updater (it could not raise the stored build number).
    bool updateSkipped = false;
};

// `documentText` is the reply body of the version document (anything that is
// not a JSON object counts as a document without fields); `betaSetting` the
// "beta" setting ("Y" in any case selects the beta build); `storedBuild` the
// "update_version" setting. With `restartedByUpdater` a newer build does not
// start the updater again, which would otherwise repeat for ever when the
// updater returns without installing it.
Decision decide(const QByteArray &documentText, const QString &betaSetting, int storedBuild,
                bool restartedByUpdater = false);

// The version the installer comparison starts from.
inline constexpr const char *BaseInstallerVersion = "1.0.0.0";

} // namespace versioncheck
