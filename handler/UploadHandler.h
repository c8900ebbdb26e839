#pragma once
// The actions of a tarvexupload link: "resume" hands each listed item to the
// Tarvex upload client.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace handler {

// The URL scheme and the handler's description.
inline constexpr const char *Scheme = "tarvexupload";
QString description();

// Logs the link (without its password) and carries out its action.
void handleUrl(const QUrl &url);

// The "resume" action: user, password and "|"-separated items from the query.
void resumeUpload(const QUrlQuery &query);

} // namespace handler
