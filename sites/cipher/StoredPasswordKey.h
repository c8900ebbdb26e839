#pragma once
// The key under which the login page stores the remembered password: the
// implementation setting "security/cipher_key".

#include <QString>
#include <QtGlobal>

// Parses a key text ("0x" hex or decimal) into its 64-bit value; false for
// text that is not an unsigned 64-bit number.
bool parseStoredPasswordKey(const QString &text, quint64 &key);

// The configured key; a malformed setting falls back to the built-in value
// (with a warning), so a typo does not silently make a new key.
quint64 storedPasswordKey();
