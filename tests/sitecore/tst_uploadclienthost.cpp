// The upload-client host and its class store, driven with the recording
// client program.
#include "ClientClassStore.h"
#include "RecordingClientFixture.h"
#include "UploadClientHost.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {
const QString TarvexClass = QStringLiteral("{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}");
const char *const UpLoad = "UpLoad(const QString&, const QString&, const QString&, const QString&)";

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
} // namespace

class UploadClientHostTest : public QObject {
    Q_OBJECT
private slots:
    void storeFindsClassIdsIgnoringCase()
    {
        RecordingClientFixture fixture;
        ClientClassStore store = fixture.store();
        QVERIFY(!store.isRegistered(TarvexClass));
        QVERIFY(store.registerClient(TarvexClass, "/opt/one", {"--a"}));
        QVERIFY(store.registerClient("{114C5484-1C8F-46FE-AC4A-B3C74A322EA1}", "/opt/two"));
        // Registering again replaces, whatever the letter case.
        QVERIFY(store.registerClient(TarvexClass.toLower(), "/opt/three", {"--b", "c d"}));

        ClientRegistration found;
        QVERIFY(store.find(TarvexClass.toLower(), &found));
        QCOMPARE(found.program, QStringLiteral("/opt/three"));
        QCOMPARE(found.arguments, (QStringList{"--b", "c d"}));
        QVERIFY(store.find("{114c5484-1c8f-46fe-ac4a-b3c74a322ea1}", &found));
        QCOMPARE(found.program, QStringLiteral("/opt/two"));

        QVERIFY(!store.registerClient("{X}", "relative/program"));
        QVERIFY(!store.registerClient("", "/opt/x"));
        QVERIFY(store.unregisterClient(TarvexClass));
        QVERIFY(!store.isRegistered(TarvexClass));
        QVERIFY(store.unregisterClient(TarvexClass)); // nothing left to remove
        QVERIFY(store.isRegistered("{114C5484-1C8F-46FE-AC4A-B3C74A322EA1}"));
    }

    void setControlNeedsAProgramThatStarts()
    {
        RecordingClientFixture fixture;
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(!host.setControl(TarvexClass));
        QVERIFY(host.isNull());

        QVERIFY(fixture.store().registerClient(TarvexClass, fixture.logPath() + ".missing"));
        QVERIFY(!host.setControl(TarvexClass));
        QVERIFY(host.isNull());

        // Executable by its mode, but no program image: the start fails at
        // once and the host stays empty.
        const QString notAProgram = fixture.logPath() + ".txt";
        QFile text(notAProgram);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a program\n");
        text.close();
        QVERIFY(text.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(fixture.store().registerClient(TarvexClass, notAProgram));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload client did not start"));
        QVERIFY(!host.setControl(TarvexClass));
        QVERIFY(host.isNull());

        QVERIFY(fixture.registerClient(TarvexClass));
        QVERIFY(host.setControl(TarvexClass.toLower()));
        QVERIFY(!host.isNull());
        QVERIFY(host.isClientRunning());
        QCOMPARE(host.control(), TarvexClass);
    }

    // One client for the host's life: every call is one line on its input,
    // in order, and the client keeps running between calls.
    void callsReachOneClientInOrder()
    {
        RecordingClientFixture fixture;
        QVERIFY(fixture.registerShellClient(TarvexClass, "echo started >> \"$STARTS\"; exec \"$CLIENT\" --log \"$LOG\""));
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(host.setControl(TarvexClass));

        const QString pass = QStringLiteral("p a+s\"s&'; $(x) %41 비번");
        const QVariant result = host.dynamicCall(UpLoad, QVariant("seller"), QVariant(pass),
                                                 QVariant(""), QVariant("1234"));
        QVERIFY(!result.isValid());
        QList<QVariant> three{QVariant("a"), QVariant(7), QVariant(true)};
        host.dynamicCall("UpLoadInfo(const QString&, int, bool)", three);
        host.dynamicCall("UpLoadEnd()", QVariant("ignored"));

        QTRY_COMPARE(fixture.calls().size(), 3);
        const QList<QJsonObject> calls = fixture.calls();
        QCOMPARE(calls[0]["method"].toString(), QStringLiteral("UpLoad"));
        QCOMPARE(calls[0]["signature"].toString(), QString::fromLatin1(UpLoad));
        QCOMPARE(calls[0]["arguments"].toArray(),
                 (QJsonArray{"seller", pass, "", "1234"}));
        QCOMPARE(calls[1]["arguments"].toArray(), (QJsonArray{"a", 7, true}));
        QCOMPARE(calls[2]["method"].toString(), QStringLiteral("UpLoadEnd"));
        QCOMPARE(calls[2]["arguments"].toArray(), QJsonArray());
        QCOMPARE(fixture.starts(), 1);
        QVERIFY(host.isClientRunning());
    }

    // A client busy with earlier work takes its input late: the calls
    // still return at once and the program's timers keep firing.
    void aSleepingClientDoesNotHoldTheCaller()
    {
        RecordingClientFixture fixture;
        QVERIFY(fixture.registerShellClient(TarvexClass, "sleep 3; exec \"$CLIENT\" --log \"$LOG\""));
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(host.setControl(TarvexClass));

        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5; ++i)
            host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant(QString::number(i)));
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 10, 1500);
        QVERIFY(fixture.calls().isEmpty()); // still asleep
        QTRY_COMPARE_WITH_TIMEOUT(fixture.calls().size(), 5, 15000);
        QCOMPARE(fixture.calls().last()["arguments"].toArray(), (QJsonArray{"u", "p", "", "4"}));
    }

    // A program that hands its items over and ends at once (the upload
    // handler) loses no call: the client gets them all after the host is
    // gone, in order, even more than its input takes at a time.
    void aHostDestroyedAtOnceLosesNoCall_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("size");
        QTest::newRow("two calls") << "exec \"$CLIENT\" --log \"$LOG\"" << 2 << 10;
        QTest::newRow("more than the input holds, client asleep")
            << "sleep 1; exec \"$CLIENT\" --log \"$LOG\"" << 60 << 30000;
    }
    void aHostDestroyedAtOnceLosesNoCall()
    {
        QFETCH(QString, script);
        QFETCH(int, calls);
        QFETCH(int, size);
        RecordingClientFixture fixture;
        QVERIFY(fixture.registerShellClient(TarvexClass, script));
        QElapsedTimer clock;
        clock.start();
        {
            UploadClientHost host;
            host.setClassStore(fixture.store());
            QVERIFY(host.setControl(TarvexClass));
            for (int i = 0; i < calls; ++i)
                host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(QString(size, 'x')),
                                 QVariant(QString::number(i)));
        }
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.calls().size(), calls, 20000);
        const QList<QJsonObject> recorded = fixture.calls();
        for (int i = 0; i < calls; ++i)
            QCOMPARE(recorded[i]["arguments"].toArray().at(3).toString(), QString::number(i));
    }

    // The uploader keeps its control until the process ends: calls still
    // queued when its event loop ends reach the client all the same.
    void callsQueuedAtQuitReachTheClient()
    {
        RecordingClientFixture fixture;
        QVERIFY(fixture.registerShellClient(TarvexClass, "sleep 1; exec \"$CLIENT\" --log \"$LOG\""));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUITTING_HOST),
                      {fixture.store().filePath(), TarvexClass, QStringLiteral("60"), QStringLiteral("30000")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.calls().size(), 60, 20000);
        const QList<QJsonObject> recorded = fixture.calls();
        for (int i = 0; i < recorded.size(); ++i)
            QCOMPARE(recorded[i]["arguments"].toArray().at(3).toString(), QString::number(i));
    }

    // A client that ends is reported through the host's error signal, and
    // the next call starts it again: also when the call comes before the
    // event loop has noticed the end (a caller that hands items over in a
    // row, like the upload handler).
    void aClientThatEndsIsReportedAndStartedAgain_data()
    {
        QTest::addColumn<bool>("eventsBetween");
        QTest::newRow("end noticed before the call") << true;
        QTest::newRow("end not yet noticed") << false;
    }
    void aClientThatEndsIsReportedAndStartedAgain()
    {
        QFETCH(bool, eventsBetween);
        RecordingClientFixture fixture;
        // The client takes one call, closes its input, says so and ends.
        QVERIFY(fixture.registerShellClient(
            TarvexClass, "echo started >> \"$STARTS\"; IFS= read -r line; printf '%s\\n' \"$line\" >> \"$LOG\";"
                         " exec 0<&-; echo closed >> \"$LOG.closed\""));
        const QString closedMarker = fixture.logPath() + ".closed";
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(host.setControl(TarvexClass));
        QSignalSpy failures(&host, &UploadClientHost::exception);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload client has ended"));

        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("1"));
        if (eventsBetween) {
            QTRY_COMPARE(failures.size(), 1);
            QVERIFY(!host.isClientRunning());
        } else {
            QElapsedTimer clock;
            clock.start();
            while (!QFile::exists(closedMarker) && clock.elapsed() < 10000)
                QThread::msleep(10);
            QVERIFY(QFile::exists(closedMarker));
            QCOMPARE(failures.size(), 0);
        }
        QVERIFY(!host.isNull());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload client has ended"));
        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("2"));
        QCOMPARE(failures.size(), 1);
        QTRY_COMPARE(fixture.calls().size(), 2);
        QCOMPARE(fixture.calls().last()["arguments"].toArray(), (QJsonArray{"u", "p", "", "2"}));
        QCOMPARE(fixture.starts(), 2);
        QTRY_COMPARE(failures.size(), 2);
    }

    void withoutAControlNothingIsCalled()
    {
        RecordingClientFixture fixture;
        QVERIFY(fixture.registerClient(TarvexClass));
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(!host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("1")).isValid());
        QVERIFY(host.setControl(TarvexClass));
        host.clear();
        QVERIFY(!host.isClientRunning());
        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("1"));
        // A marker through a client of its own: it is the only call logged.
        QVERIFY(host.setControl(TarvexClass));
        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("marker"));
        QTRY_COMPARE(fixture.calls().size(), 1);
        QCOMPARE(fixture.calls().first()["arguments"].toArray().at(3).toString(), QStringLiteral("marker"));
    }

    // The log holds pass values: it is created 0600 in a 0700 folder of its
    // own, and an older log is tightened.
    void clientLogIsTheUsersAlone()
    {
        RecordingClientFixture fixture;
        const QString folder = QFileInfo(fixture.logPath()).absolutePath() + "/new/calls";
        const QString log = folder + "/calls.log";
        const QString older = fixture.logPath();
        QFile loose(older);
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.close();
        QVERIFY(::chmod(QFile::encodeName(older).constData(), 0644) == 0);

        for (const QString &path : {log, older}) {
            QProcess client;
            client.start(RecordingClientFixture::clientProgram(), {"--log", path});
            QVERIFY(client.waitForStarted(10000));
            client.write(UploadClientHost::callLine(UpLoad, {"u", "secret", "", "1"}) + '\n');
            client.closeWriteChannel();
            QVERIFY(client.waitForFinished(10000));
            QCOMPARE(client.exitCode(), 0);
            QCOMPARE(modeOf(path), 0600);
        }
        QCOMPARE(modeOf(folder), 0700);
    }

    // The form that tools/run.sh uses: the client registers itself in the
    // user's store, with its log from --log.
    void clientRegistersItself()
    {
        RecordingClientFixture fixture;
        QProcess registration;
        registration.start(RecordingClientFixture::clientProgram(),
                           {"--register", TarvexClass, "--log", fixture.logPath()});
        QVERIFY(registration.waitForFinished(10000));
        QCOMPARE(registration.exitCode(), 0);

        UploadClientHost host; // the user's store
        QVERIFY(host.setControl(TarvexClass));
        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant("0"), QVariant("9"));
        QTRY_COMPARE(fixture.calls().size(), 1);
        QCOMPARE(fixture.calls()[0]["arguments"].toArray(), (QJsonArray{"u", "p", "0", "9"}));
        QVERIFY(ClientClassStore().unregisterClient(TarvexClass));
    }
};

QTEST_MAIN(UploadClientHostTest)
#include "tst_uploadclienthost.moc"
