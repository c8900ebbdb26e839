#pragma once
// The handler's look at the update server's version document, as the
// uploader's: a newer installer runs the installer download dialog, a newer
// build starts the updater with "/WEB" and the handler's own arguments.

#include <QStringList>

class QSettings;

namespace handler {

enum class UpdateOutcome { HandleLink, End };

// `handlerArguments` are the handler's arguments after its program path.
UpdateOutcome checkForUpdates(QSettings &settings, const QStringList &handlerArguments);

// The build for which the handler last started the updater. The updater
// restarts the handler with the same arguments, also when it could not
// install the build; that run must not start it again for the same build.
inline constexpr const char *PendingUpdateKey = "handler_update_build";

} // namespace handler
