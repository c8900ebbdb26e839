#include "StoredPasswordKey.h"

#include "ImplementationConfig.h"

#include <QtDebug>

namespace {
// The built-in key, in the two 32-bit halves it is made of.
constexpr quint32 BuiltInKeyHigh = 0x5D3A9C17u;
constexpr quint32 BuiltInKeyLow = 0xE2B4806Fu;
} // namespace

bool parseStoredPasswordKey(const QString &text, quint64 &key)
{
    bool ok = false;
    const quint64 value = text.trimmed().toULongLong(&ok, 0);
    if (ok)
        key = value;
    return ok;
}

quint64 storedPasswordKey()
{
    const quint64 builtIn = (quint64(BuiltInKeyHigh) << 32) | BuiltInKeyLow;
    const QString text = ImplementationConfig::instance().value(QStringLiteral("security/cipher_key"));
    quint64 key = 0;
    if (!parseStoredPasswordKey(text, key)) {
        qWarning() << "security/cipher_key is not a 64-bit number; the built-in key is used";
        return builtIn;
    }
    return key;
}
