// The installer signature check: only a file signed by the configured signer
// passes; everything else, including a missing signer, is refused.

#include "TrustVerification.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using platform::TrustResult;
// Lets the enum be stored in a QVariant, which the data columns and QFETCH rely on. It has to
// stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(platform::TrustResult)

class TrustVerificationTest : public QObject {
    Q_OBJECT
private:
    // Holds the fixtures and is deleted with its contents when the test object goes.
    QTemporaryDir dir;
    platform::SigningKey signer;
    platform::SigningKey stranger;

    // Truncating lets data rows reuse one file name without remains of a longer earlier row. The
    // file is closed on return, so the content is on disk before the caller checks it.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // The QtTest checks return without a value and cannot be used in a function that returns a
        // string, so a failed or short write ends the run here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        signer = platform::generateSigningKey();
        stranger = platform::generateSigningKey();
        QCOMPARE(signer.publicKey.size(), 32);
        // With equal keys the rows for a foreign signer would prove nothing.
        QVERIFY(signer.publicKey != stranger.publicKey);
    }


    // A signed file is the payload, then 64 bytes of signature, then 8 bytes of magic. The rows
    // separate files without a usable trailer, which are NotSigned, from files whose trailer is
    // well formed but does not match, which are BadSignature.
    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("useSigner"); // false: the check gets no key at all
        QTest::addColumn<TrustResult>("expected");

        const QByteArray payload = QByteArray("MZ installer body ") + QByteArray(5000, 'x');
        const QByteArray good = platform::signPayload(payload, signer.privateKey);
        QByteArray flipped = good;
        // Byte 10 lies in the payload, where 'e' becomes 'd'. The trailer stays whole, so the
        // refusal has to come from the signature itself.
        flipped[10] = char(flipped[10] ^ 0x01);
        QByteArray badMagic = good;
        badMagic[badMagic.size() - 1] = '2';

        QTest::newRow("signed by the signer") << good << true << TrustResult::Trusted;
        // The smallest file that can pass: 72 bytes of trailer and nothing before it.
        QTest::newRow("empty payload signed") << platform::signPayload(QByteArray(), signer.privateKey)
                                              << true << TrustResult::Trusted;
        QTest::newRow("no signer configured") << good << false << TrustResult::NoExpectedSigner;
        QTest::newRow("signed by someone else")
            << platform::signPayload(payload, stranger.privateKey) << true << TrustResult::BadSignature;
        QTest::newRow("payload changed after signing") << flipped << true << TrustResult::BadSignature;
        // The trailer is looked for at the very end, so one extra byte shifts the magic out of
        // place and the file counts as unsigned.
        QTest::newRow("bytes appended after the trailer") << good + "x" << true << TrustResult::NotSigned;
        QTest::newRow("unsigned file") << payload << true << TrustResult::NotSigned;
        QTest::newRow("wrong magic") << badMagic << true << TrustResult::NotSigned;
        // One byte short of the 72-byte trailer. The magic at the end is still intact, so the
        // length has to be checked as well.
        QTest::newRow("shorter than a trailer") << good.right(71) << true << TrustResult::NotSigned;
        QTest::newRow("empty file") << QByteArray() << true << TrustResult::NotSigned;
    }

    void verdicts()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, useSigner);
        QFETCH(TrustResult, expected);
        const QString path = write(QStringLiteral("case.bin"), content);
        QCOMPARE(platform::verifyFileTrust(path, useSigner ? signer.publicKey : QByteArray()), expected);
    }

    void missingFileAndLinkAreRefused()
    {
        const QString target = write(QStringLiteral("target.bin"),
                                     platform::signPayload("payload", signer.privateKey));
        // Shows that the target passes on its own, so the refusal of the link below is due to its
        // being a link.
        QCOMPARE(platform::verifyFileTrust(target, signer.publicKey), TrustResult::Trusted);
        const QString link = dir.filePath(QStringLiteral("link.bin"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(platform::verifyFileTrust(link, signer.publicKey), TrustResult::NotSigned);
        QCOMPARE(platform::verifyFileTrust(dir.filePath(QStringLiteral("absent.bin")), signer.publicKey),
                 TrustResult::NotSigned);
        // A folder gets the same verdict as an unsigned file, not an error of its own.
        QCOMPARE(platform::verifyFileTrust(dir.path(), signer.publicKey), TrustResult::NotSigned);
    }

    // The signer handed in as hexadecimal digits; anything but 64 of them
    // trusts nothing.
    void signerFromHex_data()
    {
        QTest::addColumn<QString>("signerHex");
        QTest::addColumn<TrustResult>("expected");
        QTest::newRow("signer key") << QString::fromLatin1(signer.publicKey.toHex()) << TrustResult::Trusted;
        QTest::newRow("upper-case hex")
            << QString::fromLatin1(signer.publicKey.toHex().toUpper()) << TrustResult::Trusted;
        QTest::newRow("empty") << QString() << TrustResult::NoExpectedSigner;
        // 62 digits are 31 bytes, one less than a key.
        QTest::newRow("too short") << QString::fromLatin1(signer.publicKey.toHex().left(62))
                                   << TrustResult::NoExpectedSigner;
        // The length is right, so the digits themselves have to be checked too.
        QTest::newRow("not hex") << QString(64, QLatin1Char('g')) << TrustResult::NoExpectedSigner;
        // A well-formed key gets past the hexadecimal check, so here the signature decides.
        QTest::newRow("other key") << QString::fromLatin1(stranger.publicKey.toHex())
                                   << TrustResult::BadSignature;
    }

    void signerFromHex()
    {
        QFETCH(QString, signerHex);
        QFETCH(TrustResult, expected);
        const QString path = write(QStringLiteral("setup.exe"),
                                   platform::signPayload("installer", signer.privateKey));
        QCOMPARE(platform::verifyInstallerTrust(path, signerHex), expected);
    }

    // The trailer carries a standard Ed25519 signature: one made by the
    // openssl command line over the payload is accepted.
    void acceptsStandardEd25519Signature()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl command not installed");
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        // execute() returns the exit code, or a negative value when the program crashed or could
        // not be started, so 0 covers both cases.
        QCOMPARE(QProcess::execute(openssl, {"genpkey", "-algorithm", "ed25519", "-out", keyPath}), 0);
        const QString pubPath = dir.filePath(QStringLiteral("pub.der"));
        QCOMPARE(QProcess::execute(openssl, {"pkey", "-in", keyPath, "-pubout", "-outform", "DER",
                                             "-out", pubPath}),
                 0);
        const QByteArray payload = QByteArray(3000, 'p');
        const QString payloadPath = write(QStringLiteral("payload.bin"), payload);
        const QString sigPath = dir.filePath(QStringLiteral("payload.sig"));
        // With -rawin openssl signs the payload itself and not a digest computed beforehand, which
        // is what Ed25519 expects.
        QCOMPARE(QProcess::execute(openssl, {"pkeyutl", "-sign", "-inkey", keyPath, "-rawin", "-in",
                                             payloadPath, "-out", sigPath}),
                 0);
        QFile pub(pubPath), sig(sigPath);
        QVERIFY(pub.open(QIODevice::ReadOnly) && sig.open(QIODevice::ReadOnly));
        const QByteArray publicKey = pub.readAll().right(32); // DER SubjectPublicKeyInfo ends in the raw key
        // Builds the trailer by hand, without signPayload(): 3000 bytes of payload, 64 of
        // signature and 8 of magic make 3072. This ties the file format to the standard and not
        // just to the project's own signing code.
        const QString signedPath = write(QStringLiteral("signed.bin"),
                                         payload + sig.readAll() + QByteArray(platform::SignatureMagic, 8));
        QCOMPARE(platform::verifyFileTrust(signedPath, publicKey), TrustResult::Trusted);
    }
};

// Runs without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TrustVerificationTest)
#include "tst_trustverification.moc"
