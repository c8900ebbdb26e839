/*
 * Checks and creates Ed25519 signatures that sit in a trailer behind the payload. Verification
 * maps the file, finds the trailer by counting back from the end, and checks the signature over
 * everything before it. Signing builds the same trailer, signature first and magic second, so both
 * sides must change together. OpenSSL does the cryptography; its failures end as a refusal when
 * verifying and as empty data when signing. No state is kept between calls.
 */
#include "TrustVerification.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform {
namespace {

// Ed25519 seeds and public keys are both 32 bytes, so this one size checks either kind.
constexpr int KeySize = 32;

// Lets unique_ptr release the OpenSSL handle on every early return.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Expects SignatureSize readable bytes at signature. An OpenSSL failure also gives false, so
// verifyFileTrust reports it as BadSignature.
bool verifySignature(const unsigned char *payload, size_t payloadSize,
                     const unsigned char *signature, const QByteArray &publicKey)
{
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey),
                                         size_t(publicKey.size())));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx)
        return false;
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL rejects an
    // explicit digest for this key type.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for an error,
    // so the result must be compared with 1 and not merely tested for non-zero.
    return EVP_DigestVerify(ctx.get(), signature, SignatureSize,
                            payloadSize ? payload : &empty, payloadSize) == 1;
}

} // namespace

TrustResult verifyFileTrust(const QString &path, const QByteArray &expectedSignerKey)
{
    // Tested before the file is touched, so a missing signer is reported even when the file does
    // not exist either.
    if (expectedSignerKey.size() != KeySize)
        return TrustResult::NoExpectedSigner;

    // Only a regular file is read; a symbolic link or a device is refused.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return TrustResult::NotSigned;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TrustResult::NotSigned;
    const qint64 size = file.size();
    // A file of exactly 72 bytes passes: it is a trailer behind an empty payload.
    if (size < SignatureTrailerSize)
        return TrustResult::NotSigned;

    // The payload is mapped rather than read, so a large installer is not
    // copied into memory.
    uchar *mapped = file.map(0, size);
    if (!mapped)
        return TrustResult::NotSigned;
    // In a 1000-byte file the payload is bytes 0 to 927, the signature 928 to 991 and the magic
    // 992 to 999.
    const size_t payloadSize = size_t(size - SignatureTrailerSize);
    const uchar *trailer = mapped + payloadSize;
    TrustResult result = TrustResult::NotSigned;
    // The magic only separates unsigned files from signed ones. It lies outside the signed bytes,
    // and trust depends on the signature alone.
    if (memcmp(trailer + SignatureSize, SignatureMagic, SignatureMagicSize) == 0) {
        result = verifySignature(mapped, payloadSize, trailer, expectedSignerKey)
                     ? TrustResult::Trusted
                     : TrustResult::BadSignature;
    }
    file.unmap(mapped);
    return result;
}

QByteArray signerKeyFromHex(const QString &text)
{
    const QByteArray hex = text.toLatin1();
    if (hex.size() != KeySize * 2)
        return QByteArray();
    // QByteArray::fromHex skips invalid characters instead of failing, so each one is checked
    // first. Characters outside Latin-1 have become "?" by now and are refused here too.
    for (char c : hex) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return QByteArray();
    }
    return QByteArray::fromHex(hex);
}

TrustResult verifyInstallerTrust(const QString &path, const QString &expectedSignerHex)
{
    return verifyFileTrust(path, signerKeyFromHex(expectedSignerHex));
}

QString trustResultName(TrustResult result)
{
    switch (result) {
    case TrustResult::Trusted: return QStringLiteral("trusted");
    case TrustResult::NoExpectedSigner: return QStringLiteral("no expected signer configured");
    case TrustResult::NotSigned: return QStringLiteral("not signed");
    case TrustResult::BadSignature: return QStringLiteral("signature does not match the expected signer");
    }
    return QString();
}

// The result is filled only after every step succeeded, so a failure leaves both keys empty, never
// just one.
SigningKey signingKeyFromSeed(const QByteArray &seed)
{
    SigningKey out;
    if (seed.size() != KeySize)
        return out;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(seed), size_t(seed.size())));
    if (!key)
        return out;
    QByteArray publicKey(KeySize, '\0');
    // Passes the buffer size in and receives the written length back, which must again be 32.
    size_t length = size_t(publicKey.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(publicKey.data()),
                                    &length) != 1
        || length != size_t(KeySize))
        return out;
    out.privateKey = seed;
    out.publicKey = publicKey;
    return out;
}

SigningKey generateSigningKey()
{
    QByteArray seed(KeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(seed.data()), KeySize) != 1)
        return SigningKey();
    return signingKeyFromSeed(seed);
}

// Ed25519 signing is deterministic: the same payload and key give the same trailer each time.
QByteArray signatureTrailer(const QByteArray &payload, const QByteArray &privateKey)
{
    if (privateKey.size() != KeySize)
        return QByteArray();
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey),
                                          size_t(privateKey.size())));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return QByteArray();
    QByteArray signature(SignatureSize, '\0');
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       bytes(payload), size_t(payload.size()))
            != 1
        || length != size_t(SignatureSize))
        return QByteArray();
    return signature + QByteArray(SignatureMagic, SignatureMagicSize);
}

QByteArray signPayload(const QByteArray &payload, const QByteArray &privateKey)
{
    const QByteArray trailer = signatureTrailer(payload, privateKey);
    // An empty trailer means that signing failed; without this test the bare payload would be
    // returned as if signed. A 928-byte payload becomes 1000 bytes.
    return trailer.isEmpty() ? QByteArray() : payload + trailer;
}

} // namespace platform
