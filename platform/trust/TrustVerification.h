#pragma once
// Stands in for the Windows trust verification of a downloaded installer:
// an Ed25519 signature carried as a trailer at the end of the file, checked
// against the expected signer's public key. Fail-closed: without a valid
// expected signer no file is trusted.
//
// Signed file layout:
//   payload (the installer itself, any length)
//   signature: 64 bytes, Ed25519 (RFC 8032, pure) over the payload bytes
//   magic: the 8 ASCII bytes "TVXSIG01"
// The expected signer is the raw 32-byte Ed25519 public key, given by the
// caller as 64 hexadecimal digits.

#include <QByteArray>
#include <QString>

namespace platform {

enum class TrustResult {
    Trusted,          // signed by the expected signer
    NoExpectedSigner, // no signer configured, or the configured key is malformed
    NotSigned,        // missing, unreadable, too short or without the trailer
    BadSignature,     // a trailer whose signature does not verify with the signer
};

inline constexpr int SignatureSize = 64;
inline constexpr const char SignatureMagic[] = "TVXSIG01";
inline constexpr int SignatureMagicSize = 8;
inline constexpr int SignatureTrailerSize = SignatureSize + SignatureMagicSize;

// Checks the file against the expected signer (raw 32-byte public key).
TrustResult verifyFileTrust(const QString &path, const QByteArray &expectedSignerKey);
// Checks the file against the signer given as 64 hexadecimal digits; an
// empty or malformed text trusts nothing.
TrustResult verifyInstallerTrust(const QString &path, const QString &expectedSignerHex);

// The signer key decoded from 64 hexadecimal digits; empty when the text is
// empty or malformed.
QByteArray signerKeyFromHex(const QString &hex);
// Readable name of a result, for the log.
QString trustResultName(TrustResult result);

// Signing side, used by the local stand-in server, the signing tool and tests.
struct SigningKey {
    QByteArray privateKey; // raw 32-byte seed; empty when creation failed
    QByteArray publicKey;  // raw 32-byte public key
};
SigningKey generateSigningKey();
SigningKey signingKeyFromSeed(const QByteArray &seed);
// The 72-byte trailer for the payload; empty when signing failed.
QByteArray signatureTrailer(const QByteArray &payload, const QByteArray &privateKey);
// payload followed by its trailer; empty when signing failed.
QByteArray signPayload(const QByteArray &payload, const QByteArray &privateKey);

} // namespace platform
