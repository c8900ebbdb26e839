// The Tarvex wire format without the network: its own entry strings and
// the image fragment.

#include "TarvexWireFormat.h"

#include <QtTest>

class TarvexWireFormatTest : public QObject {
    Q_OBJECT
private slots:
    // "%" followed by a digit in a path stays as it is.
    void entries()
    {
        QCOMPARE(tarvex::folderEntry("/home/s/%2%1"), QStringLiteral("-1||-1||\\home\\s\\%2%1||-1"));
        QCOMPARE(tarvex::singleFileEntry(0, "D:/v/50%3.mp4", QString()),
                 QStringLiteral("-1||0||D:\\v\\50%3.mp4||"));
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
