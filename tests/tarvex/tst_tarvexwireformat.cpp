// The Tarvex wire format without the network: price rule, entry strings,
// reply reading and the image fragment.

#include "TarvexWireFormat.h"

#include <QJsonDocument>
#include <QtTest>

// Checks the plain functions of the tarvex namespace by comparing whole return values, without a
// server or a window. Where there are many cases they sit in tables: Qt Test runs a function named
// x_data first and then calls x once for each row, with QFETCH reading the columns by name. The
// two reply tests send their bytes through parseReply() before the function under test, so broken
// JSON takes the same path as a good answer. No state passes from one test to another.
class TarvexWireFormatTest : public QObject {
    Q_OBJECT
private slots:
    void price_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cash");
        QTest::newRow("no files") << qint64(0) << qint64(10);
        QTest::newRow("10 MiB") << qint64(10485760) << qint64(10);
        // One unit is 1045576 bytes: 1073741824 / 1045576 is about 1026.9, which rounds to 1027,
        // then 102.7 to 103 and 10.3 to 10, and ten times that is 100.
        QTest::newRow("1 GiB: 1027, 103, 10") << qint64(1073741824) << qint64(100);
        QTest::newRow("145 units: 145, 15, 2") << qint64(145) * 1045576 << qint64(20);
        QTest::newRow("144 units: 144, 14, 1") << qint64(144) * 1045576 << qint64(10);
        // Each rounding works on the rounded value before: 149.5 units round
        // up to 150, then 15, then 2 -> 20 (a single rounding would give 10).
        QTest::newRow("rounding of rounded values") << qint64(149.5 * 1045576) << qint64(20);
        // The last step is exactly 2.5 and has to go up to 3; rounding halves to the even number
        // would give 2 and a price of 20.
        QTest::newRow("250 units: 250, 25, 3") << qint64(250) * 1045576 << qint64(30);
    }
    void price()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, cash);
        QCOMPARE(tarvex::priceForSize(size), cash);
    }

    // "%" followed by a digit in a path stays as it is.
    void entries()
    {
        // The values hold place markers of QString::arg() on purpose: with chained arg() calls,
        // the "%3" that came in with the folder would be replaced by a later value. Slashes become
        // backslashes in both path fields.
        QCOMPARE(tarvex::fileEntry("C:/items/50%3 set", 12, "C:/items/50%3 set/a%1.mp4", "abc"),
                 QStringLiteral("C:\\items\\50%3 set||12||C:\\items\\50%3 set\\a%1.mp4||abc"));
        QCOMPARE(tarvex::folderEntry("/home/s/%2%1"), QStringLiteral("-1||-1||\\home\\s\\%2%1||-1"));
        QCOMPARE(tarvex::singleFileEntry(0, "D:/v/50%3.mp4", QString()),
                 QStringLiteral("-1||0||D:\\v\\50%3.mp4||"));
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << QByteArray("{\"status\":\"200\"}") << true;
        // The status is searched for "200", not compared with it, so "2000" counts as success.
        QTest::newRow("inside a longer text") << QByteArray("{\"status\":\"2000\"}") << true;
        QTest::newRow("201") << QByteArray("{\"status\":\"201\"}") << false;
        QTest::newRow("number 200") << QByteArray("{\"status\":200}") << false;
        QTest::newRow("missing") << QByteArray("{\"message\":\"x\"}") << false;
        QTest::newRow("not JSON") << QByteArray("<html>200</html>") << false;
        QTest::newRow("array at top") << QByteArray("[\"200\"]") << false;
    }
    void status()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QCOMPARE(tarvex::replySucceeded(tarvex::parseReply(QString::fromUtf8(reply))), ok);
    }

    void message_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("string replaces") << QByteArray("{\"message\":\"틀림\"}") << "old" << "틀림";
        // An array adds to the text already there, while a string takes its place. Here "old:"
        // grows by two elements, and the last one gets its newline too.
        QTest::newRow("array appends, each with a newline")
            << QByteArray("{\"message\":[\"하나\",\"둘\"]}") << "old:" << "old:하나\n둘\n";
        QTest::newRow("number leaves it") << QByteArray("{\"message\":5}") << "old" << "old";
        QTest::newRow("missing leaves it") << QByteArray("{}") << "old" << "old";
    }
    void message()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QString message = before;
        tarvex::readReplyMessage(tarvex::parseReply(QString::fromUtf8(reply)), message);
        QCOMPARE(message, after);
    }

    void imageFragment_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("imageUrl");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("plain")
            << "a.jpg" << "https://img.example/u/a.jpg"
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"a.jpg\" src=\"https://img.example/u/a.jpg\"></div>";
        // Both values land inside quoted attributes, so quotes have to be escaped as well as angle
        // brackets and ampersands, or the name could end the title attribute.
        QTest::newRow("escaped")
            << "x\"><script>1</script>.jpg" << "http://img.example/a.jpg?x=1&y=\"2\""
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"x&quot;&gt;&lt;script&gt;1&lt;/script&gt;.jpg\" src=\"http://img.example/a.jpg?x=1&amp;y=&quot;2&quot;\"></div>";
        QTest::newRow("javascript address") << "a.jpg" << "javascript:alert(1)" << "";
        QTest::newRow("data address") << "a.jpg" << "data:image/png;base64,AAAA" << "";
        QTest::newRow("file address") << "a.jpg" << "file:///etc/passwd" << "";
        // Leading blanks, capitals or a tab inside the scheme must not hide it, since browsers
        // drop such characters and ignore case when they read a scheme.
        QTest::newRow("script address with blanks") << "a.jpg" << "  JavaScript:alert(1)" << "";
        QTest::newRow("script address split by a tab") << "a.jpg" << "java\tscript:alert(1)" << "";
        QTest::newRow("empty address") << "a.jpg" << "" << "";
        QTest::newRow("host without scheme") << "a.jpg" << "///a.jpg" << "";
        // The editor page resolves a relative address against its own.
        QTest::newRow("path address")
            << "a.jpg" << "/upload/a.png?x=1&y=2"
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"a.jpg\" src=\"/upload/a.png?x=1&amp;y=2\"></div>";
        QTest::newRow("relative path")
            << "a.jpg" << "upload/a.png"
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"a.jpg\" src=\"upload/a.png\"></div>";
        QTest::newRow("scheme-relative address")
            << "a.jpg" << "//img.example/a.png"
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"a.jpg\" src=\"//img.example/a.png\"></div>";
    }
    void imageFragment()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, imageUrl);
        QFETCH(QString, fragment);
        QCOMPARE(tarvex::imageFragment(fileName, imageUrl), fragment);
    }

    void headerSafe()
    {
        // CR and LF each turn into one space, hence the two spaces; a line break left in would
        // start a new header line.
        QCOMPARE(tarvex::headerSafe(QStringLiteral("a\r\nX-Evil: 1.jpg")), QStringLiteral("a  X-Evil: 1.jpg"));
        QCOMPARE(tarvex::headerSafe(QStringLiteral("사진 1.jpg")), QStringLiteral("사진 1.jpg"));
    }
};

QTEST_GUILESS_MAIN(TarvexWireFormatTest)
#include "tst_tarvexwireformat.moc"
