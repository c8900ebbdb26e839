// The main window under a real X server with a window manager (run through
// run-under-wm.sh): after the first show, Qt's idea of where the window is
// must be where the X server has it, or every pop-up placed with
// mapToGlobal lands beside its widget. Whether the first placement goes
// wrong depends on how the window manager's reparenting interleaves with
// Qt's event handling, so the window is started in several fresh processes
// (the first-show set-up runs once per process).

#include "mainwindow.h"
#include "ui_TitleBar.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {
const char *ChildVariable = "WINDOW_PLACEMENT_CHILD";
const int Starts = 8;

// A window's top-left corner on the screen as the X server has it.
QPoint xServerPosition(WId id)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    if (!xwininfo.waitForFinished(5000) || xwininfo.exitCode() != 0)
        return QPoint(-1, -1);
    const QByteArray out = xwininfo.readAllStandardOutput();
    QPoint pos(-1, -1);
    for (QByteArray line : out.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("Absolute upper-left X:"))
            pos.setX(line.mid(22).trimmed().toInt());
        else if (line.startsWith("Absolute upper-left Y:"))
            pos.setY(line.mid(22).trimmed().toInt());
    }
    return pos;
}

QString text(const QPoint &p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

// One start: shows the main window as the uploader does, then a tool-tip
// pop-up next to the close button, placed the way the busy window is placed
// next to the register button. Prints one line: the window's position by X
// and by Qt (mapToGlobal), and where the pop-up is against where the
// button's lower left corner really is.
int runOneStart(int argc, char **argv)
{
    QApplication app(argc, argv);
    mainwindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    // Let the window manager finish placing the window.
    QTest::qWait(100);
    const QPoint real = xServerPosition(window.winId());
    const QPoint believed = window.mapToGlobal(QPoint(0, 0));

    QPushButton *button = window.titleBarForm()->closeButton;
    QLabel popup(QStringLiteral("busy"), nullptr, Qt::ToolTip);
    popup.move(button->mapToGlobal(QPoint(0, button->height())));
    popup.show();
    if (!QTest::qWaitForWindowExposed(&popup))
        return 2;
    // A tool tip bypasses the window manager: it is where Qt puts it.
    const QPoint popupReal = popup.geometry().topLeft();
    const QPoint buttonReal = real + button->mapTo(&window, QPoint(0, button->height()));
    printf("window x=%s qt=%s popup x=%s wanted=%s\n", qPrintable(text(real)), qPrintable(text(believed)),
           qPrintable(text(popupReal)), qPrintable(text(buttonReal)));
    return 0;
}
} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstShowKnowsTheRealPosition();
};

void TestWindowPlacement::initTestCase()
{
    if (qEnvironmentVariableIsSet("NO_WINDOW_MANAGER"))
        QSKIP(qPrintable(QStringLiteral("needs an X server with a window manager: ")
                         + qEnvironmentVariable("NO_WINDOW_MANAGER")));
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager (run through run-under-wm.sh)");
}

void TestWindowPlacement::firstShowKnowsTheRealPosition()
{
    for (int start = 0; start < Starts; ++start) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QString line = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("^window x=(\\S+) qt=(\\S+) popup x=(\\S+) wanted=(\\S+)$")).match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const QString message = QStringLiteral("start %1: %2").arg(start + 1).arg(line);
        // The window manager centres it on the 1920 x 1080 screen, as the
        // window itself asks.
        QVERIFY2(m.captured(1) == QLatin1String("140,70"), qPrintable(message));
        QVERIFY2(m.captured(2) == m.captured(1), qPrintable(message));
        QVERIFY2(m.captured(3) == m.captured(4), qPrintable(message));
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runOneStart(argc, argv);
    QCoreApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
