// The uploader's compiled-in look: the application style sheet's order, the
// embedded fonts, and every image that a sheet or form names.

#include "ApplicationSetup.h"
#include "CustomAlertDialog.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFrame>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

// Compares what the application set-up functions build with the files compiled into the program
// and with the image paths that the source forms name. The sheet tests take the text from
// buildApplicationStyleSheet() and search it, or set it on the application and read the colour of
// painted pixels. The font test calls installEmbeddedFonts() itself, since main() creates a bare
// application. What a test needs it sets up on its own, so the tests don't rely on their order.
class TestUploaderResources : public QObject {
    Q_OBJECT
private slots:
    void styleSheetHoldsNineFilesInOrder();
    void applicationSheetStylesTheWindows();
    void missingSheetAddsOnlyLineFeed();
    void everyFontListStartsWithEmbeddedFont();
    void embeddedFontsAreWebSubsetFont();
    void everyNamedImageExists();
};

void TestUploaderResources::styleSheetHoldsNineFilesInOrder()
{
    const QStringList order = {
        QStringLiteral(":/qss/stylesheet/mainwindow.qss"),     QStringLiteral(":/qss/stylesheet/sitelogindialog.qss"),
        QStringLiteral(":/qss/stylesheet/sidemene.qss"),       QStringLiteral(":/qss/stylesheet/defaultsetupview.qss"),
        QStringLiteral(":/qss/stylesheet/titlecolorpicker.qss"), QStringLiteral(":/qss/stylesheet/uploadview.qss"),
        QStringLiteral(":/qss/stylesheet/alert.qss"),          QStringLiteral(":/qss/stylesheet/postersearchdialog.qss"),
        QStringLiteral(":/qss/stylesheet/imageuploaddialog.qss"),
    };
    // Order matters because, between rules of equal specificity, Qt style sheets let the later one
    // win.
    QCOMPARE(applicationStyleSheetFiles(), order);

    // Each compiled-in sheet is there whole, after a line feed, in that order.
    const QString sheet = buildApplicationStyleSheet();
    // Marks the end of the text matched so far. If the first sheet has 100 characters, its text
    // with the line feed has 101, and the second one must start at 101.
    int from = 0;
    for (const QString &path : order) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QLatin1Char('\n') + QString::fromUtf8(file.readAll());
        // A sheet that is compiled in but empty would leave just the line feed, which is found
        // easily and proves nothing.
        QVERIFY2(text.size() > 1, qPrintable(path));
        const int at = sheet.indexOf(text, from);
        // Finding the text somewhere further on isn't enough: equality also rules out stray text
        // between two sheets.
        QVERIFY2(at == from, qPrintable(path));
        from = at + text.size();
    }
    // Nothing may follow the last sheet.
    QCOMPARE(from, sheet.size());
}

// The whole sheet parses (Qt drops an application sheet with an error in
// any part) and its rules reach the windows: the side menu's logo band from
// an early sheet, the alert's bar from a late one.
void TestUploaderResources::applicationSheetStylesTheWindows()
{
    qApp->setStyleSheet(buildApplicationStyleSheet());
    // Takes the sheet off again on every way out, including the early return that a failed
    // QCOMPARE makes. The sheet belongs to the one application object and would otherwise style
    // the widgets of later tests.
    const auto cleanup = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    QFrame logo;
    logo.setObjectName(QStringLiteral("logoWidget"));
    logo.resize(40, 20);
    // grab() paints the widget without showing it, and (20, 10) is the middle of the 40 by 20
    // frame.
    QCOMPARE(logo.grab().toImage().pixelColor(20, 10), QColor(0x00, 0x2D, 0x4B));

    CustomAlertDialog alert;
    // Gives the dialog its size first, since the bar's centre is worked out from the geometry
    // before the dialog is painted.
    alert.adjustSize();
    auto *bar = alert.findChild<QWidget *>(QStringLiteral("leftBar"));
    QVERIFY(bar);
    const QPoint middle = bar->mapTo(&alert, bar->rect().center());
    QCOMPARE(alert.grab().toImage().pixelColor(middle), QColor(0x4F, 0x7A, 0xFA));
}

void TestUploaderResources::missingSheetAddsOnlyLineFeed()
{
    QString sheet = QStringLiteral("a");
    // Has to come before the call. It also makes the warning compulsory: Qt Test fails the
    // function if the announced message never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("style sheet missing"));
    // A missing file still counts as success and leaves its line feed behind.
    QVERIFY(appendStyleSheetFile(sheet, QStringLiteral(":/qss/stylesheet/none.qss")));
    QCOMPARE(sheet, QStringLiteral("a\n"));
    QVERIFY(appendStyleSheetFile(sheet, QStringLiteral(":/qss/stylesheet/alert.qss")));
    // One line feed comes from the missing sheet and one from alert.qss, whose own text opens with
    // a comment.
    QVERIFY(sheet.startsWith(QStringLiteral("a\n\n/*")));
}

void TestUploaderResources::everyFontListStartsWithEmbeddedFont()
{
    // Captures the list between the colon and the semicolon, so quotes and commas stay in the text
    // that is compared.
    const QRegularExpression family(QStringLiteral("font-family:\\s*([^;]+);"));
    auto matches = family.globalMatch(buildApplicationStyleSheet());
    int count = 0;
    while (matches.hasNext()) {
        const QString list = matches.next().captured(1).trimmed();
        QVERIFY2(list.startsWith(QLatin1String("\"WebSubsetFont\", \"Noto Sans CJK KR\"")), qPrintable(list));
        ++count;
    }
    // Without this the test would pass on a sheet where the pattern matches nothing and the loop
    // never runs.
    QVERIFY(count > 0);
}

void TestUploaderResources::embeddedFontsAreWebSubsetFont()
{
    installEmbeddedFonts();
    QFontDatabase fonts;
    QVERIFY(fonts.families().contains(QStringLiteral("WebSubsetFont")));
    const QStringList styles = fonts.styles(QStringLiteral("WebSubsetFont"));
    QVERIFY2(styles.size() >= 3, qPrintable(styles.join(',')));
    // A face listed as Bold must also carry a weight above normal.
    QVERIFY(fonts.weight(QStringLiteral("WebSubsetFont"), QStringLiteral("Bold")) > QFont::Normal);
    // the subset covers the Hangul of the user interface
    QFont font(QStringLiteral("WebSubsetFont"));
    QFontMetrics metrics(font);
    // Hangul syllables lie in the basic plane, so one QChar is one whole code point and can be
    // passed as UCS-4. Spaces are skipped.
    for (const QChar c : QStringLiteral("컨텐츠 등록 기본 설정 도움말 로그인 아이디 비밀번호 저장 상태 유지 종료"))
        QVERIFY2(c.isSpace() || metrics.inFontUcs4(c.unicode()), qPrintable(QString(c)));
    QCOMPARE(QApplication::font().hintingPreference(), QFont::PreferFullHinting);
}

void TestUploaderResources::everyNamedImageExists()
{
    // What the sheets name with url(...) and the forms with :/ paths.
    QString text = buildApplicationStyleSheet();
    // Without the Subdirectories flag the iterator stays in this one folder. The .cpp files are
    // read as well, because code can name images too.
    QDirIterator forms(QStringLiteral(SOURCE_DIR "/uploader/app"), {QStringLiteral("*.ui"), QStringLiteral("*.cpp")});
    while (forms.hasNext()) {
        QFile form(forms.next());
        QVERIFY(form.open(QIODevice::ReadOnly));
        text += QString::fromUtf8(form.readAll());
    }
    // Stops at the file extension, so url(:/images/pressed/btn_login.png) yields the path without
    // the closing bracket.
    const QRegularExpression resource(QStringLiteral(":/(?:images|icon)/[A-Za-z0-9_/.-]+\\.(?:png|svg|ico)"));
    auto matches = resource.globalMatch(text);
    QStringList named;
    while (matches.hasNext())
        named << matches.next().captured(0);
    named.removeDuplicates();
    // A path known to be in use, which shows that the search really finds names before the loop
    // relies on them.
    QVERIFY(named.contains(QStringLiteral(":/images/pressed/btn_login.png")));
    for (const QString &path : named) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // A file can exist and still not decode; QImage is null then.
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
