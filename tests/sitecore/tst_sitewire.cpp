// The rules and reply readers that every site shares, without the network:
// price rule, file entry, reply status and message.

#include "SharedSiteRules.h"
#include "SiteReply.h"

#include <QtTest>

class SiteWireTest : public QObject {
    Q_OBJECT
private slots:
    void price_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cash");
        QTest::newRow("no files") << qint64(0) << qint64(10);
        QTest::newRow("10 MiB") << qint64(10485760) << qint64(10);
        QTest::newRow("1 GiB: 1027, 103, 10") << qint64(1073741824) << qint64(100);
        QTest::newRow("145 units: 145, 15, 2") << qint64(145) * 1045576 << qint64(20);
        QTest::newRow("144 units: 144, 14, 1") << qint64(144) * 1045576 << qint64(10);
        // Each rounding works on the rounded value before: 149.5 units round
        // up to 150, then 15, then 2 -> 20 (a single rounding would give 10).
        QTest::newRow("rounding of rounded values") << qint64(149.5 * 1045576) << qint64(20);
        QTest::newRow("250 units: 250, 25, 3") << qint64(250) * 1045576 << qint64(30);
    }
    void price()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, cash);
        QCOMPARE(sitewire::priceForSize(size), cash);
    }

    // "%" followed by a digit in a path stays as it is.
    void fileEntry()
    {
        QCOMPARE(sitewire::fileEntry("C:/items/50%3 set", 12, "C:/items/50%3 set/a%1.mp4", "abc"),
                 QStringLiteral("C:\\items\\50%3 set||12||C:\\items\\50%3 set\\a%1.mp4||abc"));
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << QByteArray("{\"status\":\"200\"}") << true;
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
        QCOMPARE(sitewire::replySucceeded(sitewire::parseReply(QString::fromUtf8(reply))), ok);
    }

    void message_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("string replaces") << QByteArray("{\"message\":\"틀림\"}") << "old" << "틀림";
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
        sitewire::readReplyMessage(sitewire::parseReply(QString::fromUtf8(reply)), message);
        QCOMPARE(message, after);
    }
};

QTEST_APPLESS_MAIN(SiteWireTest)
#include "tst_sitewire.moc"
