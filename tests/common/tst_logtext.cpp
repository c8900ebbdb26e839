// Outside text in a log line: control characters escaped, everything else kept.

#include "LogText.h"

#include <QtTest>

// Feeds strings through logtext::escaped and compares each result exactly, one run per data row.
// Control characters and Unicode line separators come back as visible escapes, so one message
// cannot spread over several log lines.
class TestLogText : public QObject {
    Q_OBJECT
private slots:
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
};

void TestLogText::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    // A backslash already in the text is not doubled.
    QTest::newRow("plain") << QStringLiteral("셀러 a&b %0A C:\\dir\\x.mp4") << QStringLiteral("셀러 a&b %0A C:\\dir\\x.mp4");
    QTest::newRow("forged line") << QStringLiteral("a\r\n[Drovik] fake") << QStringLiteral("a\\r\\n[Drovik] fake");
    // The explicit length 3 keeps the NUL inside the string; without it fromUtf16 would stop there
    // and test just "a".
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << QStringLiteral("a\\x00b");
    QTest::newRow("tab, escape, DEL") << QStringLiteral("\t\x1b[31m\x7f") << QStringLiteral("\\t\\x1B[31m\\x7F");
    QTest::newRow("C1 next line") << QStringLiteral("a\u0085b\u009b") << QStringLiteral("a\\x85b\\x9B");
    QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029") << QStringLiteral("a\\u{2028}b\\u{2029}");
    QTest::newRow("empty") << QString() << QString();
}

void TestLogText::controlCharactersAreEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(logtext::escaped(text), logged);
}

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
