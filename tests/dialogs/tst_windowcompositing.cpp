// Translucent windows on an X server: without a compositing manager (Xvfb
// with openbox alone) a translucent window's clear parts are black on
// screen, so the busy dialog and the installer dialog are opaque there; with
// a compositing manager they stay translucent. Runs through run-under-wm.sh.

#include "ExtractSnapshotDialog.h"
#include "InstallDownloadDialog.h"
#include "WindowCompositing.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QX11Info>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

// What the screen shows of a window: the root window's pixels where the X
// server has it, as a user would see them.
QImage onScreen(QWidget *window)
{
    xcb_connection_t *connection = QX11Info::connection();
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window->winId()), QX11Info::appRootWindow(), 0, 0),
        nullptr);
    if (!origin)
        return QImage();
    const QPoint topLeft(origin->dst_x, origin->dst_y);
    free(origin);
    return window->screen()
        ->grabWindow(0, topLeft.x(), topLeft.y(), window->width(), window->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of a picture's pixels that are black, outside `spared`.
double blackShare(const QImage &picture, const QRect &spared)
{
    int black = 0, counted = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (spared.contains(x, y))
                continue;
            ++counted;
            if (qGray(picture.pixel(x, y)) < 40)
                ++black;
        }
    }
    return counted ? double(black) / counted : 1.0;
}

// Owns the screen's compositing-manager selection, as a compositor does,
// for as long as it lives.
class CompositorStandIn {
public:
    CompositorStandIn()
        : connection(QX11Info::connection()), window(xcb_generate_id(connection)),
          selection(internAtom(QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(QX11Info::appScreen())))
    {
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, QX11Info::appRootWindow(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    ~CompositorStandIn()
    {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }

private:
    xcb_atom_t internAtom(const QByteArray &name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return atom;
    }

    xcb_connection_t *connection;
    xcb_window_t window;
    xcb_atom_t selection;
};

} // namespace

class TestWindowCompositing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void busyDialogIsOpaqueWithoutACompositor();
    void installerDialogIsOpaqueWithoutACompositor();
    void windowsStayTranslucentWhereACompositorRuns();
};

void TestWindowCompositing::initTestCase()
{
    if (qEnvironmentVariableIsSet("NO_WINDOW_MANAGER"))
        QSKIP(qPrintable(QStringLiteral("needs an X server with a window manager: ")
                         + qEnvironmentVariable("NO_WINDOW_MANAGER")));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager (run through run-under-wm.sh)");
    // openbox composes nothing.
    QVERIFY(!platform::isCompositingAvailable());
}

void TestWindowCompositing::busyDialogIsOpaqueWithoutACompositor()
{
    ExtractSnapshotDialog dialog(QSharedPointer<CONTENT_DATA>::create(), 3);
    QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Around the spinner the dialog shows its own background, not black
    // (the window manager maps and places it a moment after the show).
    const QWidget *spinner = dialog.findChild<QWidget *>(QStringLiteral("loadingLabel"));
    QVERIFY(spinner);
    const QRect spared = spinner->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(blackShare(onScreen(&dialog), spared) < 0.01, 5000);
    const QImage picture = onScreen(&dialog);
    QCOMPARE(picture.pixel(2, 2), picture.pixel(picture.width() - 3, picture.height() - 3));
}

void TestWindowCompositing::installerDialogIsOpaqueWithoutACompositor()
{
    // Nothing listens on the discard port: the dialog shows its failure view.
    InstallDownloadDialog dialog(QUrl(QStringLiteral("http://127.0.0.1:9/setup.exe")), QStringLiteral("1.0.0.1"));
    QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The margin around the card, where its shadow falls, is not black.
    const QWidget *card = dialog.findChild<QWidget *>(QStringLiteral("card"));
    QVERIFY(card);
    QTRY_VERIFY_WITH_TIMEOUT(blackShare(onScreen(&dialog), card->geometry()) < 0.01, 5000);
}

void TestWindowCompositing::windowsStayTranslucentWhereACompositorRuns()
{
    {
        CompositorStandIn compositor;
        QTRY_VERIFY_WITH_TIMEOUT(platform::isCompositingAvailable(), 5000);
        const ExtractSnapshotDialog busy(QSharedPointer<CONTENT_DATA>::create(), 3);
        QVERIFY(busy.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(busy.testAttribute(Qt::WA_NoSystemBackground));
        const InstallDownloadDialog installer(QUrl(QStringLiteral("http://127.0.0.1:9/setup.exe")), QString());
        QVERIFY(installer.testAttribute(Qt::WA_TranslucentBackground));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!platform::isCompositingAvailable(), 5000);
}

QTEST_MAIN(TestWindowCompositing)
#include "tst_windowcompositing.moc"
