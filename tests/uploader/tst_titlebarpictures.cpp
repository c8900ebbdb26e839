// The title bar's and side menu's pictures at a fractional device pixel
// ratio, as an X server at 96.08 dpi gives: each button shows its drawing
// (dark strokes on the light title bar), in both states of the maximise
// button and while the close button is hovered.
//
// The screen resolution comes from TEST_DPI (default 96.08); the scale is
// set before the application exists, as the uploader's start-up does.

#include "ApplicationSetup.h"
#include "ImplementationConfig.h"
#include "SideMenu.h"
#include "mainwindow.h"
#include "ui_TitleBar.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>

namespace {
// The offscreen platform reports 100 dpi; QT_SCALE_FACTOR brings it to the
// resolution under test.
constexpr double OffscreenDpi = 100.0;

double dpiUnderTest()
{
    bool ok = false;
    const double dpi = qEnvironmentVariable("TEST_DPI").toDouble(&ok);
    return ok && dpi > 0 ? dpi : 96.08;
}

// Pixels of the button, as the screen shows it, whose colour is far enough
// from the title bar's white to be part of a stroke.
int strokePixels(QWidget *button, QColor background = Qt::white)
{
    QWidget *window = button->window();
    const QImage shot = window->windowHandle()->screen()->grabWindow(window->winId()).toImage();
    const qreal ratio = shot.devicePixelRatio() > 0 ? window->devicePixelRatioF() : 1.0;
    // Two pixels in from the button's edges, clear of the window's border.
    const QRect logical = QRect(button->mapTo(window, QPoint(0, 0)), button->size()).adjusted(2, 2, -2, -2);
    const QRect device(QPoint(qCeil(logical.left() * ratio), qCeil(logical.top() * ratio)),
                       QPoint(qFloor(logical.right() * ratio), qFloor(logical.bottom() * ratio)));
    int count = 0;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int distance = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                + qAbs(c.blue() - background.blue());
            if (distance > 240)
                ++count;
        }
    return count;
}
} // namespace

class TestTitleBarPictures : public QObject {
    Q_OBJECT
private slots:
    void ratioIsTheOneUnderTest();
    void everyButtonShowsItsDrawing();
    void closeButtonHoverShowsWhiteCross();
    void sideMenuLogoShows();
};

void TestTitleBarPictures::ratioIsTheOneUnderTest()
{
    mainwindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(qAbs(window.devicePixelRatioF() - dpiUnderTest() / 96.0) < 0.001,
             qPrintable(QString::number(window.devicePixelRatioF(), 'g', 8)));
}

void TestTitleBarPictures::everyButtonShowsItsDrawing()
{
    mainwindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Ui::TitleBar *bar = window.titleBarForm();
    // A stroke of one pixel, 10 to 40 pixels long per drawing.
    for (QPushButton *button : {bar->minimizeButton, bar->maximizeButton, bar->closeButton})
        QTRY_VERIFY2(strokePixels(button) >= 8, qPrintable(button->objectName()));
    QVERIFY(strokePixels(bar->iconButton) >= 8);

    bar->maximizeButton->click(); // the restore drawing
    QTRY_VERIFY(window.isMaximized());
    QTRY_VERIFY2(strokePixels(bar->maximizeButton) >= 8, "restore");
}

void TestTitleBarPictures::closeButtonHoverShowsWhiteCross()
{
    mainwindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton *close = window.titleBarForm()->closeButton;
    // What the pointer over the button sets (the offscreen platform does
    // not map pointer moves at a scaled ratio).
    close->setAttribute(Qt::WA_UnderMouse);
    close->update();
    // On the red hover background the cross is white.
    QTRY_VERIFY(strokePixels(close, QColor(0xe8, 0x11, 0x23)) >= 8);
}

void TestTitleBarPictures::sideMenuLogoShows()
{
    SideMenu menu;
    menu.resize(260, 900);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    auto *logo = menu.findChild<QPushButton *>(QStringLiteral("logoButton"));
    QVERIFY(logo);
    // The logo's letters on the dark logo band.
    QTRY_VERIFY(strokePixels(logo, QColor(0x00, 0x2D, 0x4B)) >= 200);
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(dpiUnderTest() / OffscreenDpi, 'g', 10));
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    // The side menu's banner page goes nowhere.
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), QStringLiteral("http://127.0.0.1:9"));
    installEmbeddedFonts();
    app.setStyleSheet(buildApplicationStyleSheet());
    TestTitleBarPictures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_titlebarpictures.moc"
