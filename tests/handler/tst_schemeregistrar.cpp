// The URL scheme's registration: its class keys, its desktop entry and its
// default in mimeapps.list, written and removed together.

#include "ClientClassStore.h"
#include "InstallationFolder.h"
#include "MimeAppsList.h"
#include "SchemeDesktopHandler.h"
#include "SchemeRegistrar.h"
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using testfiles::writeFile;

namespace {
const QString Scheme = QStringLiteral("tarvexupload");
const QString Description = QStringLiteral("Tarvex 업로드 프로그램");
const QString CommandKey = QStringLiteral("tarvexupload\\shell\\open\\command");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSchemeRegistrar : public QObject {
    Q_OBJECT
private slots:
    void init();

    void openCommandQuotesProgramAndLink();
    void execLineQuotesTheProgramOnlyWhenItMust_data();
    void execLineQuotesTheProgramOnlyWhenItMust();
    void registerWritesEveryKeyAndTheDefaultEntry();
    void commandDifferingInLetterCaseCountsAsRegistered();
    void movedProgramIsRegisteredAfresh();
    void unregisterRemovesEverythingAndIsIdempotent();
    void registrationWithAFailedPartFails_data();
    void registrationWithAFailedPartFails();
    void mimeAppsListKeepsEveryOtherLine();
    void desktopLaunchPassesTheLinkToTheProgram();

private:
    QString configHome() const { return xdg->filePath(QStringLiteral("config")); }
    QString dataHome() const { return xdg->filePath(QStringLiteral("data")); }
    QString mimeAppsPath() const { return configHome() + QStringLiteral("/mimeapps.list"); }
    QString desktopPath() const { return dataHome() + QStringLiteral("/applications/tarvexupload-handler.desktop"); }

    std::unique_ptr<QTemporaryDir> xdg;
    const SchemeRegistrar registrar{Scheme, Description};
};

void TestSchemeRegistrar::init()
{
    // Each case starts from an empty user configuration.
    xdg = std::make_unique<QTemporaryDir>();
    QVERIFY(xdg->isValid());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
}

void TestSchemeRegistrar::openCommandQuotesProgramAndLink()
{
    QCOMPARE(registrar.openCommandFor(QStringLiteral("/opt/Tarvex dir/Drovik")),
             QStringLiteral("\"/opt/Tarvex dir/Drovik\" \"%1\""));
}

void TestSchemeRegistrar::execLineQuotesTheProgramOnlyWhenItMust_data()
{
    // The Exec value as written to the entry (after the string escapes).
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/opt/tarvex/Drovik") << QStringLiteral("/opt/tarvex/Drovik -- %u");
    QTest::newRow("Korean, dots, dashes, equals, plus")
        << QStringLiteral("/opt/한글폴더/x/a.b-c_d=e+f,g@h:i/Drovik")
        << QStringLiteral("/opt/한글폴더/x/a.b-c_d=e+f,g@h:i/Drovik -- %u");
    QTest::newRow("percent") << QStringLiteral("/opt/50%/Drovik") << QStringLiteral("/opt/50%%/Drovik -- %u");
    QTest::newRow("blank") << QStringLiteral("/opt/Tarvex dir/Drovik") << QStringLiteral("\"/opt/Tarvex dir/Drovik\" -- %u");
    QTest::newRow("tab") << QStringLiteral("/opt/a\tb/Drovik") << QStringLiteral("\"/opt/a\\tb/Drovik\" -- %u");
    for (const char *reserved : {"'", ">", "<", "~", "|", "&", ";", "*", "?", "#", "(", ")"})
        QTest::newRow(reserved) << QStringLiteral("/opt/a%1b/Drovik").arg(QLatin1String(reserved))
                                << QStringLiteral("\"/opt/a%1b/Drovik\" -- %u").arg(QLatin1String(reserved));
    // Inside quotes '"', '`', '$' and '\' take a backslash, which the string
    // escapes double.
    QTest::newRow("quote, dollar, backtick, backslash, percent")
        << QStringLiteral("/opt/\"$`\\%/Drovik") << QStringLiteral("\"/opt/\\\\\"\\\\$\\\\`\\\\\\\\%%/Drovik\" -- %u");
}

void TestSchemeRegistrar::execLineQuotesTheProgramOnlyWhenItMust()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(platform::SchemeDesktopHandler::execLine(program), exec);
}

void TestSchemeRegistrar::registerWritesEveryKeyAndTheDefaultEntry()
{
    const QString program = QStringLiteral("/opt/tarvex/Drovik");
    QVERIFY(!registrar.isRegistered(program));
    QVERIFY(registrar.registerHandler(program));
    QVERIFY(registrar.isRegistered(program));

    const ClientClassStore store;
    QCOMPARE(store.keyValue(Scheme, QStringLiteral("Default")), QStringLiteral("URL:Tarvex 업로드 프로그램"));
    const QString protocol = store.keyValue(Scheme, QStringLiteral("URL Protocol"));
    QVERIFY(!protocol.isNull());
    QVERIFY(protocol.isEmpty());
    QCOMPARE(store.keyValue(Scheme + QStringLiteral("\\DefaultIcon"), QStringLiteral("Default")),
             QStringLiteral("\"/opt/tarvex/Drovik\",0"));
    QCOMPARE(store.keyValue(CommandKey, QStringLiteral("Default")),
             QStringLiteral("\"/opt/tarvex/Drovik\" \"%1\""));

    const QByteArray entry = readAll(desktopPath());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nExec=/opt/tarvex/Drovik -- %u\n"));
    QVERIFY(entry.contains("\nMimeType=x-scheme-handler/tarvexupload;\n"));
    QVERIFY(entry.contains("\nName=Tarvex 업로드 프로그램\n"));
    QCOMPARE(platform::MimeAppsList().defaultApplication(QStringLiteral("x-scheme-handler/tarvexupload")),
             QStringLiteral("tarvexupload-handler.desktop"));
}

void TestSchemeRegistrar::commandDifferingInLetterCaseCountsAsRegistered()
{
    const QString program = QStringLiteral("/opt/tarvex/Drovik");
    QVERIFY(registrar.registerHandler(program));
    QVERIFY(ClientClassStore().setKeyValues(
        {{CommandKey, QStringLiteral("Default"), QStringLiteral("\"/OPT/TARVEX/DROVIK\" \"%1\"")}}));
    QVERIFY(registrar.isRegistered(program));

    // The desktop entry is what starts the program: it must match exactly.
    QVERIFY(writeFile(desktopPath(), readAll(desktopPath()).replace("/opt/tarvex/Drovik", "/opt/tarvex/drovik")));
    QVERIFY(!registrar.isRegistered(program));
}

void TestSchemeRegistrar::movedProgramIsRegisteredAfresh()
{
    QVERIFY(registrar.registerHandler(QStringLiteral("/opt/old/Drovik")));
    const QString moved = QStringLiteral("/opt/new place/Drovik");
    QVERIFY(!registrar.isRegistered(moved));
    QVERIFY(registrar.registerHandler(moved));
    QVERIFY(registrar.isRegistered(moved));
    QVERIFY(!registrar.isRegistered(QStringLiteral("/opt/old/Drovik")));

    const ClientClassStore store;
    QCOMPARE(store.keyValue(CommandKey, QStringLiteral("Default")), registrar.openCommandFor(moved));
    QCOMPARE(store.keyValue(Scheme + QStringLiteral("\\DefaultIcon"), QStringLiteral("Default")),
             QStringLiteral("\"/opt/new place/Drovik\",0"));
    QVERIFY(readAll(desktopPath()).contains("\nExec=\"/opt/new place/Drovik\" -- %u\n"));
    QVERIFY(!readAll(desktopPath()).contains("/opt/old/"));
}

void TestSchemeRegistrar::unregisterRemovesEverythingAndIsIdempotent()
{
    QVERIFY(registrar.unregisterHandler()); // nothing registered yet

    // Another registration in the same store stays.
    const QString otherClient = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    QVERIFY(ClientClassStore().registerClient(otherClient, QStringLiteral("/bin/true")));
    QVERIFY(registrar.registerHandler(QStringLiteral("/opt/tarvex/Drovik")));

    QVERIFY(registrar.unregisterHandler());
    QVERIFY(!registrar.isRegistered(QStringLiteral("/opt/tarvex/Drovik")));
    const ClientClassStore store;
    QVERIFY(store.keyValue(CommandKey, QStringLiteral("Default")).isNull());
    QVERIFY(store.keyValue(Scheme, QStringLiteral("Default")).isNull());
    QVERIFY(!QFile::exists(desktopPath()));
    QVERIFY(!readAll(mimeAppsPath()).contains("tarvexupload"));
    QVERIFY(store.isRegistered(otherClient));

    QVERIFY(registrar.unregisterHandler());
}

void TestSchemeRegistrar::registrationWithAFailedPartFails_data()
{
    // Something that is not a folder (or not a file) where a part must go.
    QTest::addColumn<QString>("blockedPath");
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("classes store") << QStringLiteral("config/Tarvex") << false;
    QTest::newRow("applications folder") << QStringLiteral("data/applications") << false;
    QTest::newRow("mimeapps.list") << QStringLiteral("config/mimeapps.list") << true;
}

void TestSchemeRegistrar::registrationWithAFailedPartFails()
{
    QFETCH(QString, blockedPath);
    QFETCH(bool, asFolder);
    const QString path = xdg->filePath(blockedPath);
    if (asFolder)
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(writeFile(path, "in the way\n"));

    QVERIFY(!registrar.registerHandler(QStringLiteral("/opt/tarvex/Drovik")));
    QVERIFY(!registrar.isRegistered(QStringLiteral("/opt/tarvex/Drovik")));
}

void TestSchemeRegistrar::mimeAppsListKeepsEveryOtherLine()
{
    const QByteArray original =
        "# the user's own comment\n"
        "[Default Applications]\n"
        "text/html=browser.desktop\n"
        "x-scheme-handler/tarvexupload=other.desktop;\n"
        "\n"
        "[Added Associations]\n"
        "image/png=viewer.desktop;editor.desktop;\n"
        "\n"
        "[Removed Associations]\n"
        "x-scheme-handler/tarvexupload=tarvexupload-handler.desktop;\n"
        "[Other Section]\n"
        "key = value with = sign\n";
    QVERIFY(writeFile(mimeAppsPath(), original));

    QVERIFY(registrar.registerHandler(QStringLiteral("/opt/tarvex/Drovik")));
    QCOMPARE(readAll(mimeAppsPath()),
             QByteArray("# the user's own comment\n"
                        "[Default Applications]\n"
                        "text/html=browser.desktop\n"
                        "x-scheme-handler/tarvexupload=tarvexupload-handler.desktop;\n"
                        "\n"
                        "[Added Associations]\n"
                        "image/png=viewer.desktop;editor.desktop;\n"
                        "x-scheme-handler/tarvexupload=tarvexupload-handler.desktop;\n"
                        "\n"
                        "[Removed Associations]\n"
                        "[Other Section]\n"
                        "key = value with = sign\n"));

    QVERIFY(registrar.unregisterHandler());
    QCOMPARE(readAll(mimeAppsPath()),
             QByteArray("# the user's own comment\n"
                        "[Default Applications]\n"
                        "text/html=browser.desktop\n"
                        "\n"
                        "[Added Associations]\n"
                        "image/png=viewer.desktop;editor.desktop;\n"
                        "\n"
                        "[Removed Associations]\n"
                        "[Other Section]\n"
                        "key = value with = sign\n"));
}

void TestSchemeRegistrar::desktopLaunchPassesTheLinkToTheProgram()
{
    // The desktop's own launcher reads the entry: the program path survives
    // the Exec quoting rules, and the link arrives as one argument after "--".
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio (libglib2.0-bin) is not installed");

    // (A "%" is written as "%%" by the rules, but GLib looks for the program
    // before it undoes that, so it is left out here.)
    const QString folder = xdg->filePath(QStringLiteral("inst \"q\" $HOME `x` \\ 한"));
    const QString program = folder + QStringLiteral("/Drovik");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(installation::writeScript(program, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$RECORD_FILE.part\"\n"
                                               "mv \"$RECORD_FILE.part\" \"$RECORD_FILE\"\n"));
    QVERIFY(registrar.registerHandler(program));

    const QString record = xdg->filePath(QStringLiteral("arguments"));
    const QString link = QStringLiteral("tarvexupload://resume?user=a%20b&userpw=p%2Bq&item=1|2");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RECORD_FILE"), record);
    QProcess open;
    open.setProcessEnvironment(environment);
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start(gio, {QStringLiteral("open"), link});
    QVERIFY(open.waitForFinished(20000));
    QVERIFY2(open.exitCode() == 0, open.readAll().constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QCOMPARE(readAll(record), QByteArray("--") + '\0' + link.toUtf8() + '\0');
}

QTEST_GUILESS_MAIN(TestSchemeRegistrar)
#include "tst_schemeregistrar.moc"
