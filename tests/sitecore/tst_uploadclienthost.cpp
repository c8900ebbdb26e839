// The upload-client host and its class store, driven with the recording
// client program.
#include "ClientClassStore.h"
#include "RecordingClientFixture.h"
#include "UploadClientHost.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

namespace {
const QString TarvexClass = QStringLiteral("{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}");
const char *const UpLoad = "UpLoad(const QString&, const QString&, const QString&, const QString&)";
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

    void setControlNeedsARegisteredProgram()
    {
        RecordingClientFixture fixture;
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(!host.setControl(TarvexClass));
        QVERIFY(host.isNull());

        QVERIFY(fixture.store().registerClient(TarvexClass, fixture.logPath() + ".missing"));
        QVERIFY(!host.setControl(TarvexClass));
        QVERIFY(host.isNull());

        QVERIFY(fixture.registerClient(TarvexClass));
        QVERIFY(host.setControl(TarvexClass.toLower()));
        QVERIFY(!host.isNull());
        QCOMPARE(host.control(), TarvexClass);
    }

    void callsReachTheClientOnItsInput()
    {
        RecordingClientFixture fixture;
        QVERIFY(fixture.registerClient(TarvexClass));
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(host.setControl(TarvexClass));

        const QString pass = QStringLiteral("p a+s\"s&'; $(x)");
        const QVariant result = host.dynamicCall(UpLoad, QVariant("seller"), QVariant(pass),
                                                 QVariant(""), QVariant("1234"));
        QVERIFY(!result.isValid());
        QList<QVariant> three{QVariant("a"), QVariant(7), QVariant(true)};
        host.dynamicCall("UpLoadInfo(const QString&, int, bool)", three);
        host.dynamicCall("UpLoadEnd()", QVariant("ignored"));

        const QList<QJsonObject> calls = fixture.calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0]["method"].toString(), QStringLiteral("UpLoad"));
        QCOMPARE(calls[0]["signature"].toString(), QString::fromLatin1(UpLoad));
        QCOMPARE(calls[0]["arguments"].toArray(),
                 (QJsonArray{"seller", pass, "", "1234"}));
        QCOMPARE(calls[1]["arguments"].toArray(), (QJsonArray{"a", 7, true}));
        QCOMPARE(calls[2]["method"].toString(), QStringLiteral("UpLoadEnd"));
        QCOMPARE(calls[2]["arguments"].toArray(), QJsonArray());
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
        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("1"));
        QVERIFY(fixture.calls().isEmpty());
    }

    void aBusyClientDoesNotHoldTheCaller()
    {
        RecordingClientFixture fixture;
        QVERIFY(fixture.store().registerClient(TarvexClass, "/bin/sleep", {"2"}));
        UploadClientHost host;
        host.setClassStore(fixture.store());
        QVERIFY(host.setControl(TarvexClass));
        host.setCallTimeoutMs(300);
        QElapsedTimer clock;
        clock.start();
        host.dynamicCall(UpLoad, QVariant("u"), QVariant("p"), QVariant(""), QVariant("1"));
        QVERIFY(clock.elapsed() < 1800);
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
        const QList<QJsonObject> calls = fixture.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0]["arguments"].toArray(), (QJsonArray{"u", "p", "0", "9"}));
        QVERIFY(ClientClassStore().unregisterClient(TarvexClass));
    }
};

QTEST_MAIN(UploadClientHostTest)
#include "tst_uploadclienthost.moc"
