#pragma once
// Bounded fetch of the update server's version document: a stalled or
// unreachable update host must not hang a program's start.

#include <QByteArray>
#include <QUrl>

class QNetworkAccessManager;

namespace versioncheck {

// How long a starting program waits for the version document.
inline constexpr int DefaultFetchTimeoutMs = 8000;
// The wait that fetchVersionDocument uses by default (tests shorten it).
int fetchTimeoutMs();
void setFetchTimeoutMs(int milliseconds);

// "/yomdar/version.json" on the update host of the implementation settings.
QUrl versionDocumentUrl();
// "/yomdar/tarvex_ym_setup.exe" on the same host.
QUrl installerUrl();

// GETs `url` with the shared GET helper (httpGet) and waits in its local
// event loop, at most `timeoutMs` in all. Returns the body of a successful
// reply, or empty text after an error, an HTTP error status or the time
// limit (the request is then aborted). `manager` carries no other request
// during the fetch.
QByteArray fetchVersionDocument(QNetworkAccessManager &manager, const QUrl &url,
                                int timeoutMs = fetchTimeoutMs());

} // namespace versioncheck
