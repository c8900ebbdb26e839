#pragma once
// The inline-style part of the HTML cleaning: which declarations of a
// style="" attribute may stay.

#include <QString>

namespace htmlsanitizer {

// The declarations of `style` whose property is on the allow-list and whose
// value can load nothing and run nothing. The value comes back unchanged
// when every declaration stays, as the kept declarations joined with "; "
// when some go, and as a null string when none stays.
QString filterStyle(const QString &style);

} // namespace htmlsanitizer
