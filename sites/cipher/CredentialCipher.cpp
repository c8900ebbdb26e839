/*
 * Enciphers short byte strings with a repeating 8-byte key and chaining, and reverses this.
 * encrypt() optionally compresses, computes an integrity value, puts a random byte in front and
 * then enciphers; decrypt() takes the same steps backwards. The flags byte travels with the
 * result, so decrypt() follows it and not the modes set on the object. The string variants wrap
 * these two in UTF-8 and Base64.
 */
#include "CredentialCipher.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QtDebug>

namespace {
constexpr char CipherVersion = 3;
constexpr char FlagCompressed = 0x01;
constexpr char FlagChecksum = 0x02;
constexpr char FlagHash = 0x04;
// These lengths must match what checksumBytes() (one 16-bit value) and SHA-1 produce, because
// decrypt() cuts the integrity value off by them.
constexpr int ChecksumSize = 2;
constexpr int HashSize = 20;

QByteArray checksumBytes(const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qChecksum(payload.constData(), uint(payload.size())); // big-endian
    return bytes;
}
} // namespace

CredentialCipher::CredentialCipher(quint64 key)
    : key(key),
      compressionMode(CompressionAuto),
      integrityMode(IntegrityChecksum),
      error(ErrorNoError),
      random(quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFF))
{
    splitKey();
}

void CredentialCipher::splitKey()
{
    keyBytes.resize(8);
    // The lowest byte comes first: key 0x0102030405060708 gives keyBytes[0] = 8 and keyBytes[7] =
    // 1. Changing this order would make stored texts undecipherable.
    for (int i = 0; i < 8; ++i)
        keyBytes[i] = char((key >> (8 * i)) & 0xFF);
}

QByteArray CredentialCipher::encrypt(const QByteArray &plain)
{
    if (keyBytes.isEmpty()) {
        qWarning() << "No key set.";
        error = ErrorNoKeySet;
        return QByteArray();
    }

    char flags = 0;
    QByteArray payload = plain;
    if (compressionMode == CompressionAlways) {
        payload = qCompress(payload, 9);
        flags |= FlagCompressed;
    } else if (compressionMode == CompressionAuto) {
        const QByteArray compressed = qCompress(payload, 9);
        // Short texts often grow, since qCompress() adds a length header and zlib data; the
        // compressed form is kept only when it is strictly smaller.
        if (compressed.size() < payload.size()) {
            payload = compressed;
            flags |= FlagCompressed;
        }
    }

    QByteArray integrity;
    if (integrityMode == IntegrityChecksum) {
        flags |= FlagChecksum;
        // Taken over the payload after compression, so decrypt() can check it before it
        // uncompresses anything.
        integrity = checksumBytes(payload);
    } else if (integrityMode == IntegrityHash) {
        flags |= FlagHash;
        integrity = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
    }

    const char randomByte = char(random.bounded(32767) & 0xFF);
    QByteArray body = randomByte + integrity + payload;

    // Each enciphered byte feeds the next one. With key bytes 0x10 and 0x20, the body 0x41 0x42
    // becomes 0x41^0x10^0 = 0x51, then 0x42^0x20^0x51 = 0x33. The random first byte thus affects
    // all bytes after it.
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        body[i] = char(body.at(i) ^ keyBytes.at(i % 8) ^ previous);
        previous = body.at(i);
    }

    QByteArray result;
    result.reserve(body.size() + 2);
    // Version and flags stay outside the enciphered body, as decrypt() must read them first.
    result.append(CipherVersion);
    result.append(flags);
    result.append(body);
    error = ErrorNoError;
    return result;
}

QByteArray CredentialCipher::decrypt(const QByteArray &cipher)
{
    if (keyBytes.isEmpty()) {
        qWarning() << "No key set.";
        error = ErrorNoKeySet;
        return QByteArray();
    }
    // The shortest possible form is version, flags and random byte, which is an empty text without
    // an integrity value.
    if (cipher.size() < 3)
        return QByteArray();
    if (cipher.at(0) != CipherVersion) {
        error = ErrorUnknownVersion;
        qWarning() << "Invalid version or not a cyphertext.";
        return QByteArray();
    }

    const char flags = cipher.at(1);
    QByteArray body = cipher.mid(2);
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Saved before the slot is overwritten, because the next byte is chained to the enciphered
        // value, not the plain one: 0x33^0x51^0x20 gives 0x42 again.
        const char enciphered = body.at(i);
        body[i] = char(enciphered ^ previous ^ keyBytes.at(i % 8));
        previous = enciphered;
    }
    body.remove(0, 1); // the random byte

    if (flags & FlagChecksum) {
        // Checked first because left() would quietly return fewer bytes for a body that is too
        // short.
        if (body.size() < ChecksumSize) {
            error = ErrorIntegrityFailed;
            return QByteArray();
        }
        const QByteArray stored = body.left(ChecksumSize);
        body.remove(0, ChecksumSize);
        if (stored != checksumBytes(body)) {
            error = ErrorIntegrityFailed;
            return QByteArray();
        }
    } else if (flags & FlagHash) {
        if (body.size() < HashSize) {
            error = ErrorIntegrityFailed;
            return QByteArray();
        }
        const QByteArray stored = body.left(HashSize);
        body.remove(0, HashSize);
        if (stored != QCryptographicHash::hash(body, QCryptographicHash::Sha1)) {
            error = ErrorIntegrityFailed;
            return QByteArray();
        }
    }

    // Must come after the check, since the integrity value covers the compressed bytes.
    if (flags & FlagCompressed)
        body = qUncompress(body);

    error = ErrorNoError;
    return body;
}

QString CredentialCipher::encryptToString(const QString &plain)
{
    return QString::fromLatin1(encrypt(plain.toUtf8()).toBase64());
}

QString CredentialCipher::decryptToString(const QString &cipher)
{
    // A failed decrypt() gives an empty string, just as an enciphered empty text does.
    return QString::fromUtf8(decrypt(QByteArray::fromBase64(cipher.toLatin1())));
}
