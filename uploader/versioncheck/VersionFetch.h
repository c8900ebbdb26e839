#pragma once
// Bounded fetch of the update server's version document: a stalled or
// unreachable update host must not hang a program's start.

#include <QByteArray>
#include <QUrl>

class QNetworkAccessManager;

namespace versioncheck {

// How long a starting program waits for the version document.
inline constexpr int DefaultFetchTimeoutMs = 8000;

// "/yomdar/version.json" on the update host of the implementation settings.
QUrl versionDocumentUrl();
// "/yomdar/tarvex_ym_setup.exe" on the same host.
QUrl installerUrl();

// GETs `url` and waits in a local event loop, at most `timeoutMs`. Returns
// the body of a successful reply, or empty text after an error, an HTTP
// error status or the time limit (the request is then aborted).
QByteArray fetchVersionDocument(QNetworkAccessManager &manager, const QUrl &url,
                                int timeoutMs = DefaultFetchTimeoutMs);

} // namespace versioncheck
