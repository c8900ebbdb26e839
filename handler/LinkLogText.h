#pragma once
// The handler's log shows a link and its query without the password: the
// value of every "userpw" item (and a password in the link's user info) is
// replaced by a mask, item by item as the query parses, never by searching
// the text.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace linklog {

inline constexpr const char *Mask = "***";

// The query's items as "key=value" joined with "&", in Qt's display form
// (a "%", "&" or "=" inside a key or value stays encoded), the password
// items masked.
QString maskedQueryText(const QUrlQuery &query);

// The link as text with the password items of its query masked.
QString maskedLink(const QUrl &link);

} // namespace linklog
