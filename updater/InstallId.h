#pragma once
// The install id: names the single-instance lock and is written into the
// transaction journal, so that a journal is only ever trusted by the
// installation folder that wrote it.

#include <QString>

// Lower-case hexadecimal SHA-256 of the UTF-8 bytes of the folder's canonical
// path (absolute path when it has none), in native separators, case-folded.
QString installIdFor(const QString &installDir);
