#pragma once
// Text from outside (a link's values, file names, a site's messages) written
// into the log: every control character is escaped, so such a value stays on
// its one log line and can neither start a line that looks like the
// program's own nor cut the line short (a NUL).

#include <QString>

namespace logtext {

// `text` with CR, LF and tab as "\r", "\n" and "\t", every other C0 control,
// DEL and C1 control as "\xHH", and the Unicode line and paragraph
// separators as "\u{2028}" and "\u{2029}". Everything else stays as it is.
QString escaped(const QString &text);

} // namespace logtext
