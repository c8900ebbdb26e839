#pragma once
// The title and description limits that an item must meet before it is
// saved by the detail editor or sent to the site.

#include <QString>

namespace contentchecks {

constexpr int MinTitleLength = 10;     // UTF-16 code units
constexpr int MaxTitleBytes = 70;      // in the local 8-bit code page (35 Hangul syllables)

// The message for the first limit that the title (already simplified) or
// the description breaks, in the order: empty title, short title, long
// title, empty description. Empty when both pass.
QString firstFailure(const QString &title, const QString &body);

} // namespace contentchecks
