// The remembered password's cipher: round trips in every mode, the byte
// layout, tampering, and a fixed ciphertext under the configured key.

#include "CredentialCipher.h"
#include "ImplementationConfig.h"
#include "StoredPasswordKey.h"

#include <QSet>
#include <QtTest>

// Checks the cipher behind the remembered password from the outside: what encrypt() returns must
// come back through decrypt(), and short, damaged or foreign input must come back empty. Every
// cipher is local to its test, so neither modes nor lastError() carry over from one test to the
// next. The key tests go through the shared ImplementationConfig singleton instead and put its
// defaults back. Where a warning is expected, ignoreMessage() has to come before the call that
// logs it.
class TestCredentialCipher : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void equalTextsEncipherDifferently();
    void emptyTextLayout();
    void compressionOnlyWhenShorter();
    void changedVersionIsRefused();
    void everyChangedBodyByteFailsIntegrity();
    void shortInputsLeaveErrorUnchanged();
    void wrongKeyDoesNotDecipher();
    void invalidBase64GivesEmptyText();
    void storedPasswordFromEarlierRunStaysReadable();
    void keySetting_data();
    void keySetting();
};

void TestCredentialCipher::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("integrity");
    // Three compression modes, three integrity modes and five texts give 45 rows. Row names stay
    // unique because the five lengths differ: 0, 1, 10, 7 and 300.
    const QStringList texts = {QString(), QStringLiteral("a"), QStringLiteral("pass word!"),
                               QStringLiteral("비밀번호123"), QString(300, QLatin1Char('x'))};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            for (const QString &t : texts)
                QTest::addRow("c%d-i%d-%d", c, i, t.size()) << t << c << i;
}

void TestCredentialCipher::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, compression);
    QFETCH(int, integrity);
    CredentialCipher cipher(0x0123456789ABCDEFull);
    cipher.setCompressionMode(CredentialCipher::CompressionMode(compression));
    cipher.setIntegrityMode(CredentialCipher::IntegrityMode(integrity));
    const QByteArray enciphered = cipher.encrypt(text.toUtf8());
    QCOMPARE(enciphered.at(0), char(3));
    // A one-letter text can turn up in random cipher bytes by chance; longer
    // ones must not appear in the clear.
    if (text.size() >= 4)
        QVERIFY(!enciphered.contains(text.toUtf8()));
    QCOMPARE(QString::fromUtf8(cipher.decrypt(enciphered)), text);
    // An empty result is also what a refusal gives, so for the empty text only lastError() tells
    // the two apart.
    QCOMPARE(cipher.lastError(), CredentialCipher::ErrorNoError);

    // A fresh cipher with the same key (as in the next run) reads it too.
    CredentialCipher reader(0x0123456789ABCDEFull);
    // The reader keeps its default modes while the writer uses the row's, so the ciphertext itself
    // must say how to read it.
    QCOMPARE(reader.decryptToString(cipher.encryptToString(text)), text);
}

void TestCredentialCipher::equalTextsEncipherDifferently()
{
    CredentialCipher cipher(42);
    QSet<QString> results;
    for (int i = 0; i < 8; ++i) {
        const QString enciphered = cipher.encryptToString(QStringLiteral("secret"));
        QCOMPARE(cipher.decryptToString(enciphered), QStringLiteral("secret"));
        results.insert(enciphered);
    }
    // Two of the eight may draw the same random byte and match, so only more than one distinct
    // result is required.
    QVERIFY(results.size() > 1);
}

void TestCredentialCipher::emptyTextLayout()
{
    CredentialCipher cipher(7);
    const QByteArray enciphered = cipher.encrypt(QByteArray());
    QCOMPARE(enciphered.size(), 5); // version, flags, random byte, 2 checksum bytes
    QCOMPARE(enciphered.at(1), char(2));
    QCOMPARE(cipher.decrypt(enciphered), QByteArray());
    QCOMPARE(cipher.lastError(), CredentialCipher::ErrorNoError);
}

void TestCredentialCipher::compressionOnlyWhenShorter()
{
    CredentialCipher cipher(7);
    QCOMPARE(cipher.encrypt("short").at(1), char(2));
    const QByteArray longText(1000, 'z');
    const QByteArray enciphered = cipher.encrypt(longText);
    // 3 is 2 | 1: the checksum bit that the short text has as well, plus the compression bit, set
    // when compressing saves bytes.
    QCOMPARE(enciphered.at(1), char(3));
    QVERIFY(enciphered.size() < 100);
    QCOMPARE(cipher.decrypt(enciphered), longText);
}

void TestCredentialCipher::changedVersionIsRefused()
{
    CredentialCipher cipher(99);
    QByteArray enciphered = cipher.encrypt("password");
    enciphered[0] = 4;
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    QCOMPARE(cipher.decrypt(enciphered), QByteArray());
    QCOMPARE(cipher.lastError(), CredentialCipher::ErrorUnknownVersion);
}

void TestCredentialCipher::everyChangedBodyByteFailsIntegrity()
{
    for (int integrity : {1, 2}) {
        CredentialCipher cipher(0xFEEDFACEull);
        cipher.setIntegrityMode(CredentialCipher::IntegrityMode(integrity));
        const QByteArray enciphered = cipher.encrypt("my password");
        // Starts behind the version and flags bytes, so the random byte, the check bytes and the
        // text are each hit once, one byte per pass.
        for (int i = 2; i < enciphered.size(); ++i) {
            QByteArray changed = enciphered;
            changed[i] = char(changed.at(i) ^ 0x5A);
            QVERIFY2(cipher.decrypt(changed).isEmpty(), qPrintable(QString::number(i)));
            QCOMPARE(cipher.lastError(), CredentialCipher::ErrorIntegrityFailed);
        }
    }
}

void TestCredentialCipher::shortInputsLeaveErrorUnchanged()
{
    CredentialCipher cipher(5);
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    // The length is given because the bytes contain zeros: without it the array would end after
    // two bytes, and inputs that short leave lastError() alone, as the loop below shows.
    cipher.decrypt(QByteArray("\x07\x02\x00\x00", 4));
    QCOMPARE(cipher.lastError(), CredentialCipher::ErrorUnknownVersion);
    for (const QByteArray &input : {QByteArray(), QByteArray("\x03"), QByteArray("\x03\x02")}) {
        QCOMPARE(cipher.decrypt(input), QByteArray());
        // Still the error of the four-byte input. A caller cannot take lastError() as a verdict on
        // an input of fewer than three bytes.
        QCOMPARE(cipher.lastError(), CredentialCipher::ErrorUnknownVersion);
    }
}

void TestCredentialCipher::wrongKeyDoesNotDecipher()
{
    CredentialCipher writer(1111);
    CredentialCipher reader(2222);
    QCOMPARE(reader.decryptToString(writer.encryptToString(QStringLiteral("password1"))), QString());
    QCOMPARE(reader.lastError(), CredentialCipher::ErrorIntegrityFailed);
}

void TestCredentialCipher::invalidBase64GivesEmptyText()
{
    CredentialCipher cipher(3);
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    // Qt's default Base64 decoding skips characters outside the alphabet, which leaves notbase64
    // here. Its first byte is 0x9E, not 3, so such a text ends at the version check, as the
    // expected warning shows.
    QCOMPARE(cipher.decryptToString(QStringLiteral("%%% not base64 ***")), QString());
}

void TestCredentialCipher::storedPasswordFromEarlierRunStaysReadable()
{
    // Written once with the built-in key; a change of the default key or of
    // the byte layout would lock every seller out of automatic login.
    ImplementationConfig::instance().resetToDefaults();
    CredentialCipher cipher(storedPasswordKey());
    QCOMPARE(cipher.decryptToString(QStringLiteral("AwKtb3P1h3YjXtrj09p9YWo=")), QStringLiteral("demo 비밀1"));
}

void TestCredentialCipher::keySetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("key");
    QTest::newRow("hex") << "0x5D3A9C17E2B4806F" << true << quint64(0x5D3A9C17E2B4806Full);
    QTest::newRow("decimal") << "12345" << true << quint64(12345);
    // Read as octal this would be 83.
    QTest::newRow("leading zero is decimal") << "0123" << true << quint64(123);
    QTest::newRow("upper-case prefix") << "0X1f" << true << quint64(31);
    QTest::newRow("blanks") << " 0x10 " << true << quint64(16);
    QTest::newRow("max") << "0xFFFFFFFFFFFFFFFF" << true << quint64(~0ull);
    // One hex digit more than the maximum, so the value needs 65 bits and is refused, not cut down
    // to 64.
    QTest::newRow("too long") << "0x1FFFFFFFFFFFFFFFF" << false << quint64(0);
    QTest::newRow("word") << "secret" << false << quint64(0);
    QTest::newRow("empty") << "" << false << quint64(0);
}

void TestCredentialCipher::keySetting()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint64, key);
    quint64 parsed = 0;
    QCOMPARE(parseStoredPasswordKey(text, parsed), valid);
    if (valid)
        QCOMPARE(parsed, key);

    ImplementationConfig::instance().setValue(QStringLiteral("security/cipher_key"), text);
    if (!valid)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cipher_key"));
    // An invalid setting falls back to the built-in key with a warning. The hex row equals that
    // key, so it is the other valid rows that show the setting is really used.
    QCOMPARE(storedPasswordKey(), valid ? key : quint64(0x5D3A9C17E2B4806Full));
    // The configuration is shared by the process, so the row's key must not reach later tests.
    ImplementationConfig::instance().resetToDefaults();
}

QTEST_GUILESS_MAIN(TestCredentialCipher)
#include "tst_credentialcipher.moc"
