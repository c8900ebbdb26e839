#pragma once
// Symmetric stream cipher for short secrets kept in the settings store.
// Each byte is combined with one byte of a 64-bit key and with the previous
// enciphered byte; a random first byte makes equal texts encipher
// differently, and a checksum or SHA-1 digest guards the content.
//
// Enciphered form: version byte (3), flags byte (1 compressed, 2 checksum,
// 4 SHA-1), then the enciphered body: random byte, integrity value, payload.

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QVector>

class CredentialCipher {
public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum IntegrityMode { IntegrityNone = 0, IntegrityChecksum = 1, IntegrityHash = 2 };
    enum Error { ErrorNoError = 0, ErrorNoKeySet = 1, ErrorUnknownVersion = 2, ErrorIntegrityFailed = 3 };

    explicit CredentialCipher(quint64 key);

    QByteArray encrypt(const QByteArray &plain);
    QByteArray decrypt(const QByteArray &cipher);
    // encrypt() of the UTF-8 bytes, as standard Base64 text.
    QString encryptToString(const QString &plain);
    // Base64 text deciphered and read as UTF-8; empty when it does not decipher.
    QString decryptToString(const QString &cipher);

    void setCompressionMode(CompressionMode mode) { compressionMode = mode; }
    void setIntegrityMode(IntegrityMode mode) { integrityMode = mode; }
    Error lastError() const { return error; }

private:
    void splitKey();

    quint64 key;
    QVector<char> keyBytes;
    CompressionMode compressionMode;
    IntegrityMode integrityMode;
    Error error;
    QRandomGenerator random;
};
