// The installer download dialog against the fake server: progress texts,
// the three failure views, retry, the signature check and the start of the
// checked file with "/AUTO".

#include "FakeHttpServer.h"
#include "FifoTrap.h"
#include "ImplementationConfig.h"
#include "InstallDownloadDialog.h"
#include "InstallerFileName.h"
#include "ShellExecute.h"
#include "TrustVerification.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Label texts are compared whole, line break included, so a change of wording in the dialog has to
// be made here as well.
const QString NetworkFailure =
    QStringLiteral("설치 파일을 내려받지 못했습니다.\n네트워크 상태를 확인한 뒤 다시 시도해 주세요.");
const QString InvalidFile = QStringLiteral("내려받은 설치 파일이 올바르지 않습니다.\n다시 시도해 주세요.");
// The pause before the start where a test does not measure it.
constexpr int QuickDelayMs = 50;
const QString CannotSave = QStringLiteral("임시 폴더에 설치 파일을 저장할 수 없습니다.\n다시 시도해 주세요.");
} // namespace

class InstallDownloadDialogTest : public QObject {
    Q_OBJECT
private:
    fakehttp::Server server;
    // Made once per run. The private half signs the served files, the public half goes into the
    // configuration as the expected signer.
    platform::SigningKey signer;
    QList<platform::ShellExecuteRequest> started;
    QByteArray startedContent; // the file as it was when it was started

    // The result is 72 bytes longer than the payload: a 64-byte signature and an 8-byte magic. The
    // default payload therefore makes a file of 200072 bytes.
    QByteArray signedInstaller(const QByteArray &payload = QByteArray(200000, 'i'))
    {
        return platform::signPayload(payload, signer.privateKey);
    }
    // The name has to be the object name of an existing label, because the pointer from findChild
    // is dereferenced directly.
    static QString text(InstallDownloadDialog &d, const char *name)
    {
        return d.findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    // Found by type alone, so this relies on the dialog having a single progress bar.
    static QProgressBar *bar(InstallDownloadDialog &d) { return d.findChild<QProgressBar *>(); }
    static QWidget *buttonRow(InstallDownloadDialog &d)
    {
        return d.findChild<QWidget *>(QStringLiteral("buttonRow"));
    }
    // Failure view: title, message, empty status, bar at 0, buttons shown.
    static void verifyFailureView(InstallDownloadDialog &d, const QString &message)
    {
        // The failure arrives through the event loop, so the message is polled for; the other
        // parts of the view must be in place by the time it shows. A failed check returns from
        // this helper alone, and the calling test goes on.
        QTRY_COMPARE(text(d, "messageLabel"), message);
        QCOMPARE(text(d, "titleLabel"), QStringLiteral("업데이트 실패"));
        QCOMPARE(text(d, "statusLabel"), QString());
        // A busy bar has a maximum of 0, so 100 also shows that the bar has left that state.
        QCOMPARE(bar(d)->maximum(), 100);
        QCOMPARE(bar(d)->value(), 0);
        QVERIFY(buttonRow(d)->isVisible());
    }

    // The filled share of the bar as the window shows it on the screen (a
    // fresh rendering of the widget would not show a repaint that never
    // reached the screen).
    static double filledShareOnScreen(InstallDownloadDialog &d)
    {
        // The grabbed image is in device pixels and starts at the dialog's top left corner, while
        // widget geometry is in logical pixels. Positions are therefore mapped to the dialog and
        // multiplied by the ratio.
        const QImage shot = d.windowHandle()->screen()->grabWindow(d.winId()).toImage();
        const qreal ratio = d.devicePixelRatioF();
        QProgressBar *b = bar(d);
        const QRect area(b->mapTo(&d, QPoint(0, 0)), b->size());
        const int y = qRound((area.top() + area.height() / 2.0) * ratio);
        // Rounding inwards keeps to columns that lie wholly inside the bar. With left 15, width
        // 101 and ratio 1.5 the bar spans 22.5 to 174, and columns 23 to 173 are read.
        const int left = qCeil(area.left() * ratio);
        const int right = qFloor((area.right() + 1) * ratio) - 1;
        int filled = 0;
        for (int x = left; x <= right; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel counts as filled when its three channel differences from the fill colour add
            // up to less than 40. White differs by 176 + 133 + 5 = 314 and does not count; a
            // slightly blended shade still does.
            if (qAbs(c.red() - 0x4F) + qAbs(c.green() - 0x7A) + qAbs(c.blue() - 0xFA) < 40)
                ++filled;
        }
        return double(filled) / (right - left + 1);
    }

    // Proves that the dialog under test starts nothing: a witness dialog,
    // made after it with the same pause and a download that ends no sooner,
    // runs to its start. A start that should have been called off would
    // come first.
    void expectOnlyTheWitnessStarts(const fakehttp::Reply &download, int installDelayMs)
    {
        // The copy keeps the speed and the other transfer settings of the download under test;
        // status and body are replaced so that the witness succeeds even where that download was a
        // failing one. The started list must be empty on entry, and the signer must be configured.
        fakehttp::Reply witnessDownload = download;
        witnessDownload.status = 200;
        // The payload is at least as long as the other body, and signing adds 72 bytes, so at the
        // same speed the witness cannot finish sooner. A body of 20072 bytes gives a witness of
        // 20144, and a body of 8 bytes gives one of 1072.
        witnessDownload.body = signedInstaller(QByteArray(qMax(download.body.size(), 1000), 'w'));
        server.route("GET", "/witness.exe", witnessDownload);
        InstallDownloadDialog witness(QUrl(server.url("/witness.exe")), QString());
        witness.setInstallDelay(installDelayMs);
        witness.show();
        // The wait ends with the first start, whichever dialog it came from; the next two checks
        // then tell whether it was the witness's.
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().program, witness.filePath());
        QDir(QFileInfo(witness.filePath()).absolutePath()).removeRecursively();
    }

private:
    // The callback holds this object's pointer, so it has to be taken out again before the object
    // goes, which cleanupTestCase() does. A test that removes it itself must call this again.
    void interceptStarts()
    {
        platform::setShellExecuteInterceptor(
            [this](const platform::ShellExecuteRequest &request, platform::ShellExecuteResult &result) {
                started << request;
                QFile file(request.program);
                // Read during the start request, because the tests delete the folder afterwards
                // and a later look at the path would find nothing. A file that cannot be opened
                // leaves the content empty, which then fails the comparison with the served bytes.
                startedContent = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                // The request is answered as a successful start, so the dialog goes on to accept
                // although no process was run.
                result.started = true;
                return true;
            });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        // The key must exist before init() runs for the first test, since init() writes its public
        // half into the configuration.
        signer = platform::generateSigningKey();
        interceptStarts();
    }
    // QtTest calls this before each test function and again before each data row. That is why a
    // row that empties the signer setting does not affect the next one.
    void init()
    {
        ImplementationConfig::instance().setValue(QString::fromLatin1(InstallDownloadDialog::InstallerSignerSetting),
                                                  QString::fromLatin1(signer.publicKey.toHex()));
        server.clearRoutes();
        server.clearRequests();
        started.clear();
        startedContent.clear();
    }
    void cleanupTestCase() { platform::setShellExecuteInterceptor(nullptr); }

    // The expected name is the last path segment after percent-decoding; a URL that gives no
    // usable segment gets the fixed fallback name.
    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://h/dl/setup_2.exe" << "setup_2.exe";
        QTest::newRow("decoded") << "https://h/dl/my%20setup.exe" << "my setup.exe";
        QTest::newRow("trailing slash") << "https://h/dl/" << "tarvex_ym_setup.exe";
        QTest::newRow("no path") << "https://h" << "tarvex_ym_setup.exe";
        // Decoding turns this segment into "../../evil.exe". The name must be cut after the
        // decoded slashes, or the file would be written outside the dialog's folder.
        QTest::newRow("encoded slashes") << "https://h/dl/..%2F..%2Fevil.exe" << "evil.exe";
        // Backslashes separate folders on Windows, so they have to be cut like slashes, whatever
        // platform the test runs on.
        QTest::newRow("encoded backslashes") << "https://h/dl/..%5C..%5Cevil.exe" << "evil.exe";
        // Decodes to "..", which names the parent folder and not a file, so the fallback name is
        // expected.
        QTest::newRow("encoded dot-dot") << "https://h/dl/%2E%2E" << "tarvex_ym_setup.exe";
    }
    void fileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(installerFileName(QUrl(url)), name);
    }

    void startMessage_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        QTest::newRow("with version")
            << "2.1.0.3" << "최신 설치 버전(2.1.0.3)을 다운로드하고 있습니다.\n완료되면 설치가 자동으로 시작됩니다.";
        QTest::newRow("without version")
            << "" << "최신 설치 파일을 다운로드하고 있습니다.\n완료되면 설치가 자동으로 시작됩니다.";
        // The version comes from the update host: shown as text, its
        // "picture" (a FIFO that would block) never opened.
        QTest::newRow("version that looks like html")
            << "<img src={fifo}>" << "최신 설치 버전(<img src={fifo}>)을 다운로드하고 있습니다.\n완료되면 설치가 자동으로 시작됩니다.";
    }
    void startMessage()
    {
        QFETCH(QString, version);
        QFETCH(QString, message);
        testfixtures::FifoTrap trap;
        QVERIFY(trap.isValid());
        version.replace("{fifo}", trap.path());
        message.replace("{fifo}", trap.path());
        fakehttp::Reply silent;
        silent.neverAnswer = true;
        server.route("GET", "/setup.exe", silent);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), version);
        dialog.show();
        dialog.grab();
        QVERIFY(!trap.sprung());
        QCOMPARE(text(dialog, "messageLabel"), message);
        QCOMPARE(text(dialog, "titleLabel"), QStringLiteral("프로그램 업데이트"));
        QCOMPARE(text(dialog, "statusLabel"), QStringLiteral("서버에 연결하는 중..."));
        QVERIFY(buttonRow(dialog)->isHidden());
    }

    // A signed download with a length: the bar follows the percentage, the
    // checked file is started with "/AUTO" 700 ms later and the dialog accepts.
    void validDownloadStartsTheCheckedFile()
    {
        const QByteArray installer = signedInstaller();
        fakehttp::Reply reply = fakehttp::Reply::text(installer, 200, "application/octet-stream");
        // 200072 bytes at this speed take about half a second, enough for the polling to catch a
        // percentage before the end.
        reply.bytesPerSecond = 400000;
        server.route("GET", "/dl/setup_9.exe", reply);

        InstallDownloadDialog dialog(QUrl(server.url("/dl/setup_9.exe")), QStringLiteral("9"));
        dialog.show();
        QTRY_VERIFY(text(dialog, "statusLabel").contains(QStringLiteral("%)")));
        // The total is the signed size: 200072 / 1024 = 195.38. The payload alone would read
        // 195.31. The percentage is captured for the comparison with the bar.
        QRegularExpression progress(QStringLiteral("^\\d+\\.\\d\\dKB / 195\\.38KB  \\((\\d+)%\\)$"));
        const QRegularExpressionMatch match = progress.match(text(dialog, "statusLabel"));
        QVERIFY2(match.hasMatch(), qPrintable(text(dialog, "statusLabel")));
        // No events are handled between reading the label and reading the bar, so both must stem
        // from the same progress step.
        QCOMPARE(bar(dialog)->value(), match.captured(1).toInt());

        QTRY_COMPARE(text(dialog, "statusLabel"), QStringLiteral("설치를 시작하는 중..."));
        // The clock starts when the polling sees the status text, which may be a little after the
        // dialog's own pause began. The lower bound below allows 100 ms for that, so 600 ms is
        // enough.
        QElapsedTimer pause;
        pause.start();
        QCOMPARE(text(dialog, "messageLabel"), QStringLiteral("다운로드가 완료되었습니다.\n설치 프로그램을 실행합니다."));
        QCOMPARE(bar(dialog)->value(), 100);
        QVERIFY(started.isEmpty()); // not before the pause
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 3000);
        // 700 ms, less the polling step that saw the status text
        QVERIFY2(pause.elapsed() >= InstallDownloadDialog::DefaultInstallDelayMs - 100,
                 qPrintable(QString::number(pause.elapsed())));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());

        const platform::ShellExecuteRequest &start = started.first();
        QCOMPARE(start.program, dialog.filePath());
        QCOMPARE(start.arguments, QStringList{QStringLiteral("/AUTO")});
        // The started file holds the whole download, signature trailer included, and not just the
        // payload.
        QCOMPARE(startedContent, installer);
        QCOMPARE(QFileInfo(start.program).fileName(), QStringLiteral("setup_9.exe"));
        // A private folder of its own inside the temporary folder.
        const QFileInfo folder(QFileInfo(start.program).absolutePath());
        QVERIFY(folder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        // The mask keeps the group and other bits, and none may be left. A folder with mode 0700
        // passes; 0750 would leave the group's read and execute bits.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                         | QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QDir(folder.absoluteFilePath()).removeRecursively();
    }

    // The bar on the screen fills with the download, in a window that was
    // placed in the middle of the screen before it was shown.
    void barFillsOnScreen()
    {
        // Small steps, as a real transfer gives them.
        fakehttp::Reply slow = fakehttp::Reply::text(QByteArray(1000000, 's'), 200, "application/octet-stream");
        // Ten seconds for the whole body, or one percent in a tenth of a second. The body is
        // unsigned, which does not matter here because the polling ends before the transfer does.
        slow.bytesPerSecond = 100000;
        server.route("GET", "/setup.exe", slow);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Two pixels of slack, counted over both axes together, cover the rounding of the centre
        // when a size is odd.
        QVERIFY2((dialog.geometry().center() - screen.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("placed at %1,%2").arg(dialog.x()).arg(dialog.y())));
        const QPoint placed = dialog.pos();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Showing the window must not move it away from where it was placed.
        QCOMPARE(dialog.pos(), placed);

        // The screen may lag the value by one progress step.
        QTRY_VERIFY2(bar(dialog)->value() >= 10
                         && qAbs(filledShareOnScreen(dialog) - bar(dialog)->value() / 100.0) < 0.06,
                     qPrintable(QStringLiteral("value %1, on screen %2")
                                    .arg(bar(dialog)->value())
                                    .arg(filledShareOnScreen(dialog))));
    }

    // The uploader's application sheet styles its main window's "titleLabel";
    // the dialog's own title keeps to the card's left edge all the same.
    void titleAlignsUnderTheApplicationSheet()
    {
        QFile mainWindowSheet(QStringLiteral(SOURCE_DIR "/resources/qss/stylesheet/mainwindow.qss"));
        QVERIFY(mainWindowSheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(mainWindowSheet.readAll()));
        // The sheet applies to the whole application, so it has to be taken off even when a check
        // below returns early; otherwise later tests would run with it.
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        fakehttp::Reply silent;
        silent.neverAnswer = true;
        server.route("GET", "/setup.exe", silent);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The first column with ink, in dialog coordinates.
        const auto inkStart = [&dialog](const char *name) {
            QLabel *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
            const QImage image = label->grab().toImage();
            // Columns are the outer loop, so the first dark pixel found is the leftmost one. Its
            // position is divided by the pixel ratio before mapping: at ratio 2, image column 9 is
            // logical column 4.
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 160)
                        return label->mapTo(&dialog, QPoint(qFloor(x / image.devicePixelRatio()), 0)).x();
            return -1;
        };
        // Without this check two labels with no ink would both give -1 and count as aligned.
        QVERIFY(inkStart("messageLabel") > 0);
        QVERIFY2(qAbs(inkStart("titleLabel") - inkStart("messageLabel")) <= 2,
                 qPrintable(QStringLiteral("title at %1, message at %2")
                                .arg(inkStart("titleLabel"))
                                .arg(inkStart("messageLabel"))));
    }

    void unknownLengthShowsBusyBar()
    {
        fakehttp::Reply reply = fakehttp::Reply::text(signedInstaller(), 200, "application/octet-stream");
        // A chunked reply carries no content length, so the dialog cannot work out a percentage.
        reply.chunked = true;
        reply.bytesPerSecond = 200000;
        server.route("GET", "/setup.exe", reply);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        dialog.setInstallDelay(QuickDelayMs);
        dialog.show();
        QTRY_VERIFY(text(dialog, "statusLabel").endsWith(QStringLiteral(" 다운로드 중...")));
        // Accepts texts such as "512Bytes" or "12.34KB" before the wording. The anchors at both
        // ends rule out a total or a percentage.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+(\\.\\d\\d)?(Bytes|KB) 다운로드 중\\.\\.\\.$"))
                    .match(text(dialog, "statusLabel"))
                    .hasMatch());
        QCOMPARE(bar(dialog)->minimum(), 0);
        // Minimum and maximum both at 0 put a QProgressBar into its busy display.
        QCOMPARE(bar(dialog)->maximum(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 5000);
        QDir(QFileInfo(dialog.filePath()).absolutePath()).removeRecursively();
    }

    // Refused downloads: the failure text, and no file left behind.
    void refusedDownloads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signerConfigured");
        QTest::addColumn<QString>("message");
        // Signed with a key that is then dropped: the trailer is well formed, but it does not
        // belong to the configured signer.
        const QByteArray good = platform::signPayload(QByteArray(5000, 'i'), platform::generateSigningKey().privateKey);
        QTest::newRow("server error") << 404 << QByteArray("not here") << true << NetworkFailure;
        QTest::newRow("empty file") << 200 << QByteArray() << true << InvalidFile;
        QTest::newRow("unsigned file") << 200 << QByteArray(5000, 'u') << true << InvalidFile;
        QTest::newRow("other signer") << 200 << good << true << InvalidFile;
        // The body is a marker that the test replaces with a file signed by the right key, so the
        // empty setting is the one reason left for the refusal.
        QTest::newRow("no signer configured") << 200 << QByteArray("signed later") << false << InvalidFile;
    }
    void refusedDownloads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signerConfigured);
        QFETCH(QString, message);
        if (body == "signed later")
            body = signedInstaller();
        if (!signerConfigured)
            ImplementationConfig::instance().setValue(QString::fromLatin1(InstallDownloadDialog::InstallerSignerSetting),
                                                      QString());
        const fakehttp::Reply download = fakehttp::Reply::text(body, status, "application/octet-stream");
        server.route("GET", "/setup.exe", download);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        dialog.setInstallDelay(QuickDelayMs);
        dialog.show();
        verifyFailureView(dialog, message);
        QVERIFY(!QFile::exists(dialog.filePath()));
        if (!signerConfigured) // the witness needs the signer
            ImplementationConfig::instance().setValue(
                QString::fromLatin1(InstallDownloadDialog::InstallerSignerSetting),
                QString::fromLatin1(signer.publicKey.toHex()));
        // The pause of the refused dialog is the same as the witness's, so a start wrongly left
        // pending would be recorded first.
        expectOnlyTheWitnessStarts(download, QuickDelayMs);
        QVERIFY(dialog.isVisible());
    }

    void cannotSaveShowsItsFailure()
    {
        server.route("GET", "/setup.exe", fakehttp::Reply::text(signedInstaller()));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        // Made before TMPDIR is changed, so the scratch folder itself lies in the working
        // temporary folder.
        QTemporaryDir scratch;
        const QString notAFolder = scratch.filePath(QStringLiteral("plain-file"));
        QFile plain(notAFolder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A temporary folder that is a file, then one that does not exist.
        for (const QString &temp : {notAFolder, scratch.filePath(QStringLiteral("missing"))}) {
            // On Unix Qt takes the temporary folder from this variable, so it must be set before
            // the dialog is made. The loop has no early return, so the old value is put back below
            // even after a failed check.
            qputenv("TMPDIR", QFile::encodeName(temp));
            InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
            dialog.show();
            verifyFailureView(dialog, CannotSave);
        }
        qputenv("TMPDIR", savedTemp);
        // Saving has to fail before a request goes out; init() had cleared the count.
        QCOMPARE(server.requestCount(), 0);
    }

    void stalledServerEndsInFailure()
    {
        fakehttp::Reply stalled;
        stalled.neverAnswer = true;
        server.route("GET", "/setup.exe", stalled);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        // Brings the failure well within the five seconds that the polling waits by default.
        dialog.setTransferTimeout(300);
        dialog.show();
        verifyFailureView(dialog, NetworkFailure);
    }

    // Retry after a failure sends a fresh request; a retry while a request
    // runs aborts it first, and the file holds only the last download.
    void retryStartsAfresh()
    {
        server.route("GET", "/setup.exe", fakehttp::Reply::text("gone", 500));
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        dialog.setInstallDelay(QuickDelayMs);
        dialog.show();
        verifyFailureView(dialog, NetworkFailure);

        fakehttp::Reply slow = fakehttp::Reply::text(signedInstaller(QByteArray(100000, 'a')));
        // 100072 bytes take about five seconds, so this download is still running when the next
        // one replaces it.
        slow.bytesPerSecond = 20000;
        server.route("GET", "/setup.exe", slow);
        dialog.findChild<QPushButton *>(QStringLiteral("retryButton"))->click();
        // The click runs its handler before returning, so the reset view is checked without
        // polling.
        QCOMPARE(text(dialog, "titleLabel"), QStringLiteral("프로그램 업데이트"));
        QVERIFY(buttonRow(dialog)->isHidden());
        QTRY_VERIFY(text(dialog, "statusLabel").contains(QStringLiteral("%)")));

        // Much shorter than the download it replaces and filled with another letter, so bytes left
        // over from the aborted one would show in the comparison.
        const QByteArray final = signedInstaller(QByteArray(1000, 'b'));
        server.route("GET", "/setup.exe", fakehttp::Reply::text(final));
        // Called by name because the retry button is hidden while a download runs. Dialog and test
        // share a thread, so the call is direct.
        QMetaObject::invokeMethod(&dialog, "startDownload");
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 5000);
        QCOMPARE(startedContent, final);
        // The failed request, the aborted one and the last one.
        QCOMPARE(server.requestCount(), 3);
        QDir(QFileInfo(dialog.filePath()).absolutePath()).removeRecursively();
    }

    void keysWhileBusyAndAfterFailure()
    {
        fakehttp::Reply slow = fakehttp::Reply::text(signedInstaller(QByteArray(30000, 'k')));
        slow.bytesPerSecond = 40000;
        slow.closeAfterBodyBytes = 20000; // then a broken transfer
        // The full 30072 bytes are announced but the connection closes after 20000, so the client
        // can tell that the transfer is incomplete.
        slow.declaredLength = slow.body.size();
        server.route("GET", "/setup.exe", slow);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        dialog.show();
        QTRY_VERIFY(text(dialog, "statusLabel").contains(QStringLiteral("%)")));
        // None of the three keys may close the dialog during the transfer; Return and the keypad's
        // Enter are separate key codes.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Enter);
        QVERIFY(dialog.isVisible());

        verifyFailureView(dialog, NetworkFailure);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void escapeDuringPauseCancelsTheStart()
    {
        const fakehttp::Reply download = fakehttp::Reply::text(signedInstaller());
        server.route("GET", "/setup.exe", download);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        constexpr int pauseMs = 300; // longer than a polling step of QTRY_
        dialog.setInstallDelay(pauseMs);
        dialog.show();
        QTRY_COMPARE(text(dialog, "statusLabel"), QStringLiteral("설치를 시작하는 중..."));
        // Unlike during the transfer, Escape must work in the pause, as the last chance to call
        // off the installation.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(started.isEmpty());
        expectOnlyTheWitnessStarts(download, pauseMs);
    }

    // A window closed while the download runs starts nothing when the
    // transfer would have ended, and leaves no partial file.
    void closeWhileDownloadingStartsNothing()
    {
        fakehttp::Reply slow = fakehttp::Reply::text(signedInstaller(QByteArray(20000, 'c')));
        slow.bytesPerSecond = 40000;
        server.route("GET", "/setup.exe", slow);
        InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
        dialog.setInstallDelay(QuickDelayMs);
        dialog.show();
        QTRY_VERIFY(text(dialog, "statusLabel").contains(QStringLiteral("%)")));
        QVERIFY(dialog.close());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The partial file must be gone as soon as the window has closed, without waiting for the
        // dialog's destructor.
        QVERIFY(!QFile::exists(dialog.filePath()));
        expectOnlyTheWitnessStarts(slow, QuickDelayMs);
        // By now the witness's longer transfer has ended, so the closed dialog's would have too;
        // the file must not have come back.
        QVERIFY(!QFile::exists(dialog.filePath()));
    }

    void partialFileGoesWithTheDialog()
    {
        fakehttp::Reply stalled = fakehttp::Reply::text(QByteArray(400000, 'p'));
        stalled.bytesPerSecond = 40000; // past the file's write buffer soon, done only after the test
        server.route("GET", "/setup.exe", stalled);
        QString folder;
        {
            InstallDownloadDialog dialog(QUrl(server.url("/setup.exe")), QString());
            dialog.show();
            // A size above zero shows that data has reached the disk, so there really is a partial
            // file to remove.
            QTRY_VERIFY(QFileInfo(dialog.filePath()).size() > 0);
            folder = QFileInfo(dialog.filePath()).absolutePath();
        }
        // Leaving the block destroyed the dialog in mid-transfer. The private folder has to go as
        // well, not just the file in it.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Without the interceptor the checked file really runs, with "/AUTO".
    void installerRunsForReal()
    {
        platform::setShellExecuteInterceptor(nullptr);
        QTemporaryDir out;
        const QString marker = out.filePath(QStringLiteral("ran.txt"));
        // The script stores its first argument in the marker file. The signature trailer follows
        // the script's last line, so "exit 0" is needed to stop the shell before it reads those
        // bytes as commands.
        const QByteArray script = "#!/bin/sh\necho \"$1\" > '" + marker.toUtf8() + "'\nexit 0\n";
        server.route("GET", "/setup.sh", fakehttp::Reply::text(signedInstaller(script)));
        InstallDownloadDialog dialog(QUrl(server.url("/setup.sh")), QString());
        dialog.setInstallDelay(QuickDelayMs);
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 5000);
        // The script is a process of its own and may still be running when the dialog accepts. The
        // marker is therefore read afresh at each polling step and counts as empty until it
        // exists.
        const auto markerText = [&marker] {
            QFile ran(marker);
            return ran.open(QIODevice::ReadOnly) ? ran.readAll() : QByteArray();
        };
        QTRY_COMPARE(markerText(), QByteArray("/AUTO\n"));
        QDir(QFileInfo(dialog.filePath()).absolutePath()).removeRecursively();
        interceptStarts(); // for any later test
    }
};

// Creates a QApplication, which the widgets need.
QTEST_MAIN(InstallDownloadDialogTest)
#include "tst_installdownloaddialog.moc"
