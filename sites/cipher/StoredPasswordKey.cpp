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
    // Only "0x" hex or decimal: base 0 would read a leading zero as octal
    // and silently make another key.
    const QString digits = text.trimmed();
    const bool hex = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool ok = false;
    const quint64 value = hex ? digits.mid(2).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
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
