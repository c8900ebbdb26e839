// The uploader's compiled-in look: the application style sheet's order, the
// embedded fonts, and every image that a sheet or form names.

#include "ApplicationSetup.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QtTest>

class TestUploaderResources : public QObject {
    Q_OBJECT
private slots:
    void styleSheetHoldsNineFilesInOrder();
    void missingSheetAddsOnlyLineFeed();
    void everyFontListStartsWithEmbeddedFont();
    void embeddedFontsAreWebSubsetFont();
    void everyNamedImageExists();
};

void TestUploaderResources::styleSheetHoldsNineFilesInOrder()
{
    const QStringList files = applicationStyleSheetFiles();
    QCOMPARE(files.size(), 9);
    QCOMPARE(files.first(), QStringLiteral(":/qss/stylesheet/mainwindow.qss"));
    QCOMPARE(files.at(2), QStringLiteral(":/qss/stylesheet/sidemene.qss"));
    QCOMPARE(files.last(), QStringLiteral(":/qss/stylesheet/imageuploaddialog.qss"));

    QString expected;
    for (const QString &file : files) {
        QFile sheet(file);
        QVERIFY2(sheet.open(QIODevice::ReadOnly), qPrintable(file));
        expected += QLatin1Char('\n') + QString::fromUtf8(sheet.readAll());
    }
    const QString sheet = buildApplicationStyleSheet();
    QVERIFY(sheet.startsWith(QLatin1Char('\n')));
    QCOMPARE(sheet, expected);
}

void TestUploaderResources::missingSheetAddsOnlyLineFeed()
{
    QString sheet = QStringLiteral("a");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("style sheet missing"));
    QVERIFY(appendStyleSheetFile(sheet, QStringLiteral(":/qss/stylesheet/none.qss")));
    QCOMPARE(sheet, QStringLiteral("a\n"));
    QVERIFY(appendStyleSheetFile(sheet, QStringLiteral(":/qss/stylesheet/alert.qss")));
    QVERIFY(sheet.startsWith(QStringLiteral("a\n\n/*")));
}

void TestUploaderResources::everyFontListStartsWithEmbeddedFont()
{
    const QRegularExpression family(QStringLiteral("font-family:\\s*([^;]+);"));
    auto matches = family.globalMatch(buildApplicationStyleSheet());
    int count = 0;
    while (matches.hasNext()) {
        const QString list = matches.next().captured(1).trimmed();
        QVERIFY2(list.startsWith(QLatin1String("\"WebSubsetFont\", \"Noto Sans CJK KR\"")), qPrintable(list));
        ++count;
    }
    QVERIFY(count > 0);
}

void TestUploaderResources::embeddedFontsAreWebSubsetFont()
{
    installEmbeddedFonts();
    QFontDatabase fonts;
    QVERIFY(fonts.families().contains(QStringLiteral("WebSubsetFont")));
    const QStringList styles = fonts.styles(QStringLiteral("WebSubsetFont"));
    QVERIFY2(styles.size() >= 3, qPrintable(styles.join(',')));
    QVERIFY(fonts.weight(QStringLiteral("WebSubsetFont"), QStringLiteral("Bold")) > QFont::Normal);
    // the subset covers the Hangul of the user interface
    QFont font(QStringLiteral("WebSubsetFont"));
    QFontMetrics metrics(font);
    for (const QChar c : QStringLiteral("컨텐츠 등록 기본 설정 도움말 로그인 아이디 비밀번호 저장 상태 유지 종료"))
        QVERIFY2(c.isSpace() || metrics.inFontUcs4(c.unicode()), qPrintable(QString(c)));
    QCOMPARE(QApplication::font().hintingPreference(), QFont::PreferFullHinting);
}

void TestUploaderResources::everyNamedImageExists()
{
    // What the sheets name with url(...) and the forms with :/ paths.
    QString text = buildApplicationStyleSheet();
    QDirIterator forms(QStringLiteral(SOURCE_DIR "/uploader/app"), {QStringLiteral("*.ui"), QStringLiteral("*.cpp")});
    while (forms.hasNext()) {
        QFile form(forms.next());
        QVERIFY(form.open(QIODevice::ReadOnly));
        text += QString::fromUtf8(form.readAll());
    }
    const QRegularExpression resource(QStringLiteral(":/(?:images|icon)/[A-Za-z0-9_/.-]+\\.(?:png|svg|ico)"));
    auto matches = resource.globalMatch(text);
    QStringList named;
    while (matches.hasNext())
        named << matches.next().captured(0);
    named.removeDuplicates();
    QVERIFY(named.contains(QStringLiteral(":/images/pressed/btn_login.png")));
    for (const QString &path : named) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestUploaderResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploaderresources.moc"
