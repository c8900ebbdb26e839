// What the handler's log shows of a link: every password item masked as the
// query parses, everything else as it was.

#include "LinkLogText.h"

#include <QtTest>

class TestLinkLogText : public QObject {
    Q_OBJECT
private slots:
    void passwordItemsAreMasked_data();
    void passwordItemsAreMasked();
};

void TestLinkLogText::passwordItemsAreMasked_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("query");  // maskedQueryText
    QTest::addColumn<QString>("shown");  // maskedLink
    QTest::addColumn<QString>("secret"); // in neither text

    QTest::newRow("plain") << "tarvexupload://resume?user=seller&userpw=hunter2&item=1|2"
                           << "user=seller&userpw=***&item=1%7C2"
                           << "tarvexupload://resume?user=seller&userpw=***&item=1%7C2" << "hunter2";
    QTest::newRow("encoded value") << "tarvexupload://resume?user=a&userpw=p%25w%2Bx%26y&item=1"
                                   << "user=a&userpw=***&item=1"
                                   << "tarvexupload://resume?user=a&userpw=***&item=1" << "p%25w";
    QTest::newRow("encoded key") << "tarvexupload://resume?user=a&user%70w=s3cret&item=1"
                                 << "user=a&userpw=***&item=1"
                                 << "tarvexupload://resume?user=a&userpw=***&item=1" << "s3cret";
    QTest::newRow("upper-case key") << "tarvexupload://resume?USERPW=s3cret&user=a"
                                    << "USERPW=***&user=a" << "tarvexupload://resume?USERPW=***&user=a" << "s3cret";
    QTest::newRow("repeated key") << "tarvexupload://resume?userpw=first1&userpw=second2"
                                  << "userpw=***&userpw=***" << "tarvexupload://resume?userpw=***&userpw=***"
                                  << "second2";
    // By item, not by text: a user equal to the password stays in its item.
    QTest::newRow("user equals password") << "tarvexupload://resume?user=same&userpw=same"
                                          << "user=same&userpw=***"
                                          << "tarvexupload://resume?user=same&userpw=***" << "userpw=same";
    // A "&" or "=" inside a value stays inside it: no item that the link
    // does not have, such as a password item in the clear, shows up.
    QTest::newRow("delimiters in a value") << "tarvexupload://resume?user=x%26userpw%3Dplain1&userpw=s3cret"
                                           << "user=x%26userpw%3Dplain1&userpw=***"
                                           << "tarvexupload://resume?user=x%26userpw%3Dplain1&userpw=***"
                                           << "userpw=plain1";
    QTest::newRow("user info") << "tarvexupload://name:pass77@resume?userpw=x1"
                               << "userpw=***" << "tarvexupload://name:***@resume?userpw=***" << "pass77";
    // Qt cannot rebuild this one, and its error text would quote the query.
    QTest::newRow("invalid link") << "-tarvexupload://resume?user=a&userpw=s3cret"
                                  << "user=a&userpw=***" << "-tarvexupload://resume?user=a&userpw=***" << "s3cret";
    QTest::newRow("no query") << "tarvexupload://resume" << "" << "tarvexupload://resume" << "userpw";
}

void TestLinkLogText::passwordItemsAreMasked()
{
    QFETCH(QString, link);
    QFETCH(QString, query);
    QFETCH(QString, shown);
    QFETCH(QString, secret);
    const QUrl url(link, QUrl::TolerantMode);
    const QString queryText = linklog::maskedQueryText(QUrlQuery(url));
    const QString linkText = linklog::maskedLink(url);
    QCOMPARE(queryText, query);
    QCOMPARE(linkText, shown);
    QVERIFY(!queryText.contains(secret));
    QVERIFY(!linkText.contains(secret));
}

QTEST_GUILESS_MAIN(TestLinkLogText)
#include "tst_linklogtext.moc"
