#pragma once
// The user's settings store (organisation "Tarvex", application "yomdar")
// holds the enciphered password, so it is the user's alone: the store's own
// folder is 0700 and its file 0600. QSettings creates both with the umask's
// modes, and keeps an existing file's mode when it rewrites it, so the file
// is made (empty) with the right mode before the first write.

#include <QString>

// Creates the store's folder (0700) and file (0600) when they are missing
// and tightens them when they exist. `settingsFile` is QSettings().fileName().
// Returns false, with a warning in the log, when either cannot be made
// private.
bool makeSettingsStorePrivate(const QString &settingsFile);
