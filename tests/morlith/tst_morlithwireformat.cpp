// The Morlith wire format without the network: keywords, site letters of a
// login id, item states, file indexes and the image reply.
#include "MorlithWireFormat.h"

#include <QJsonValue>
#include <QtTest>

// The class holds no state and its slots pass literal inputs to morlith functions, so they can run
// in any order. Where a slot has a twin ending in _data, Qt Test calls the twin first and then
// repeats the slot once for each row.
class MorlithWireFormatTest : public QObject {
    Q_OBJECT
private slots:
    void keywords_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("one and two blanks") << "하나 둘  셋" << "하나,둘,셋";
        QTest::newRow("a single blank") << " " << ",";
        // Eight and nine blanks sit on either side of a limit. The results fit three passes that
        // each turn ",," into ",": eight commas shrink 8, 4, 2, 1, while nine shrink 9, 5, 3, 2.
        // Folding every run completely would break the next row.
        QTest::newRow("eight blanks fold to one comma") << "a        b" << "a,b";
        QTest::newRow("nine blanks leave two") << "a         b" << "a,,b";
        QTest::newRow("commas typed as such") << "a,,b" << "a,b";
        // The tab ends up as a blank and not as a comma, so blanks must become commas before other
        // white space is simplified. The reverse order would give "a,b".
        QTest::newRow("other white space simplified") << "a\tb\n" << "a b";
    }
    void keywords()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, normalized);
        QCOMPARE(morlith::normalizedKeywords(keywords), normalized);
    }

    void siteLetters()
    {
        const QString letters = QStringLiteral("jwbtofhzvnmc");
        for (const QChar letter : letters) {
            const QString unity = QLatin1Char('@') + QString(letter).toUpper();
            QCOMPARE(morlith::unityForSiteLetter(QString(letter)), unity);
            QCOMPARE(morlith::unityForSiteLetter(QString(letter).toUpper()), unity);
        }
        // Only a single known letter counts. "wj" holds two known ones, and " w" shows that the
        // input is not trimmed. QCOMPARE treats a null and an empty QString as equal, so either
        // passes.
        for (const char *other : {"a", "x", "wj", "", " w", "@w"})
            QCOMPARE(morlith::unityForSiteLetter(QString::fromLatin1(other)), QString());
    }

    void itemStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // This text begins with the one for state 2, "게시중", yet must give 3. A test for "stopped"
        // therefore has to come before the test for "posted".
        QTest::newRow("stopped, not posted") << "게시중지" << 3;
        QTest::newRow("stopped") << "판매 중지" << 3;
        QTest::newRow("posted") << "게시중" << 2;
        QTest::newRow("registering") << "등록중" << 1;
        QTest::newRow("in review") << "심사중" << 1;
        QTest::newRow("requested") << "게시요청" << 1;
        QTest::newRow("anything else") << "삭제됨" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void itemStates()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QCOMPARE(morlith::itemState(text), state);
    }

    void fileIndexes()
    {
        QCOMPARE(morlith::fileIndexText(QJsonValue(3)), QStringLiteral("3"));
        // 3000000000 is above the 32-bit limit of 2147483647, so the index must not pass through
        // an int on its way to text.
        QCOMPARE(morlith::fileIndexText(QJsonValue(3000000000.0)), QStringLiteral("3000000000"));
        // A fraction is not rounded, and a string is not converted even when it holds digits. Both
        // give "0", just as a null value does.
        QCOMPARE(morlith::fileIndexText(QJsonValue(2.5)), QStringLiteral("0"));
        QCOMPARE(morlith::fileIndexText(QJsonValue(QStringLiteral("7"))), QStringLiteral("0"));
        QCOMPARE(morlith::fileIndexText(QJsonValue()), QStringLiteral("0"));
    }

    void imageTypes()
    {
        // The suffix is matched without regard to case, and "jpeg" shares the type of "jpg". An
        // unsupported suffix such as "bmp" gives an empty string.
        QCOMPARE(morlith::imageTypeForSuffix(QStringLiteral("JPEG")), QStringLiteral("images/jpg"));
        QCOMPARE(morlith::imageTypeForSuffix(QStringLiteral("jpg")), QStringLiteral("images/jpg"));
        QCOMPARE(morlith::imageTypeForSuffix(QStringLiteral("Png")), QStringLiteral("images/png"));
        QCOMPARE(morlith::imageTypeForSuffix(QStringLiteral("gif")), QStringLiteral("images/gif"));
        QCOMPARE(morlith::imageTypeForSuffix(QStringLiteral("bmp")), QString());
    }

    // Width and height must be whole numbers and the address an http or
    // https URL: anything else from the reply never reaches the editor.
    void imageReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("element");
        // The reply splits at "^", and its third part splits at "x". From "1x2x640x480" the third
        // piece, 640, is the width and the fourth, 480, the height.
        QTest::newRow("text") << "https://i.test/a.jpg^a.jpg^1x2x640x480"
                              << "<img width=\"640\" height=\"480\" src=\"https://i.test/a.jpg\">";
        // The entity &amp; is decoded to "&" while the text is read and escaped again for the
        // attribute, as are the quotes. Without the second step the quote before the 2 would end
        // src. Blanks around a number are accepted.
        QTest::newRow("HTML with entities and blanks")
            << "<html><body><p>http://i.test/a.jpg?x=1&amp;y=\"2\"^a.jpg^1x2x 640 x480||</p></body></html>"
            << "<img width=\"640\" height=\"480\" src=\"http://i.test/a.jpg?x=1&amp;y=&quot;2&quot;\">";
        QTest::newRow("more pieces than four") << "https://i.test/a^n^1x2x3x4x5"
                                               << "<img width=\"3\" height=\"4\" src=\"https://i.test/a\">";
        QTest::newRow("two parts") << "https://i.test/a.jpg^a.jpg" << "";
        QTest::newRow("three pieces") << "https://i.test/a.jpg^a.jpg^1x640x480" << "";
        // "1x2x640px" splits into 1, 2, "640p" and an empty piece, so the width is no whole
        // number. The 480 after the extra "^" is not taken as the height.
        QTest::newRow("width with a unit") << "https://i.test/a.jpg^a^1x2x640px^480" << "";
        // The whole piece has to be a number. Reading just the leading 480 would accept a reply
        // that carries markup behind it.
        QTest::newRow("height that ends the attribute")
            << "https://i.test/a.jpg^a^1x2x640x480\" onload=\"alert(1)" << "";
        QTest::newRow("negative width") << "https://i.test/a.jpg^a^1x2x-640x480" << "";
        QTest::newRow("script address") << "javascript:alert(1)^a^1x2x640x480" << "";
        QTest::newRow("address without host") << "a.jpg^a^1x2x640x480" << "";
        QTest::newRow("empty") << "" << "";
    }
    void imageReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, element);
        QCOMPARE(morlith::imageElement(reply), element);
    }
};

QTEST_MAIN(MorlithWireFormatTest)
#include "tst_morlithwireformat.moc"
