// Drovik as a program: a copy of the delivered handler in an installation
// folder of its own, with its own user folders, a config.ini that points the
// hosts at the fake server, the recording upload client and a stand-in
// updater that records its arguments.

#include "FakeHttpServer.h"
#include "InstallationFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// The class id that installRecordingClient() registers and that missingUploadClientIsLogged()
// expects in the handler's hint, so both name the same client.
const QString UploadClientClass = QStringLiteral("{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}");

// User text that must reach the upload client exactly as typed.
const QString User = QStringLiteral("셀러 a&b");
// UserQuery and PasswordQuery below are the percent-encoded forms of these two texts and must
// change with them. The plus sign stays unencoded in PasswordQuery, so a handler that read "+" as
// a space would hand over a different password.
const QString Password = QStringLiteral("p%w+x y&z=한");
const QString UserQuery = QStringLiteral("user=%EC%85%80%EB%9F%AC%20a%26b");
const QString PasswordQuery = QStringLiteral("userpw=p%25w+x%20y%26z%3D%ED%95%9C");

// Puts the items into the link as given. A caller that wants an encoded bar writes it so, as
// "5%7C6", and an empty item part stays in the link.
QString resumeLink(const QString &items, const QString &host = QStringLiteral("resume"))
{
    // The one arg() call with all four values matters. It replaces the markers in a single pass,
    // while chained calls would take pieces of the encoded queries, such as "%20" or "%26", for
    // further markers.
    return QStringLiteral("tarvexupload://%1?%2&%3&item=%4").arg(host, UserQuery, PasswordQuery, items);
}

// A file that is missing or cannot be opened reads as empty. The polling of the call log relies on
// this before the client has written anything, and so do the checks made after unregistering.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The exit code stays -1 unless the program ended normally, so a timeout, a crash or a program
// that could not be started never compares equal to an expected 0 or 1.
struct Result {
    int exitCode = -1;
    QByteArray output;
};

// One installation of the handler and one user of it.
class Sandbox {
public:
    // Must succeed before anything else in the sandbox is used. The server has to be running by
    // then, because its origin is written into the installation's configuration.
    bool create(const fakehttp::Server &server)
    {
        if (!root.isValid())
            return false;
        // These names are the ones environment() hands to the child processes, plus "inst" for the
        // program folder; a renamed folder must be changed in both places and in the path helpers
        // below.
        for (const char *folder : {"inst", "home", "config", "data", "runtime"})
            if (!QDir().mkpath(path(QLatin1String(folder))))
                return false;
        // Qt expects XDG_RUNTIME_DIR to be accessible to its owner only and warns otherwise, and
        // that warning would land in the output the tests examine.
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!installation::copyDeliverable(path(QStringLiteral("inst")), QStringLiteral("Drovik"))
            || !installation::writeHostsConfig(path(QStringLiteral("inst")), server.origin()))
            return false;
        // The updater records its arguments, one NUL after each.
        return installation::writeScript(path(QStringLiteral("inst/Updater")),
                                         "#!/bin/sh\nout=\"$(dirname \"$0\")/updater-arguments\"\n"
                                         "printf '%s\\0' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    }

    QString path(const QString &relative) const { return root.filePath(relative); }
    QString program() const { return path(QStringLiteral("inst/Drovik")); }
    QString updaterRecord() const { return path(QStringLiteral("inst/updater-arguments")); }
    // The client is told this path when it is registered, not when it is called. The log collects
    // the calls of all runs in one sandbox, so later counts include earlier calls.
    QString callLog() const { return path(QStringLiteral("calls.log")); }
    QString desktopEntry() const
    {
        return path(QStringLiteral("data/applications/tarvexupload-handler.desktop"));
    }
    QString mimeAppsList() const { return path(QStringLiteral("config/mimeapps.list")); }
    // Lies below the "config" folder, which the child processes see as XDG_CONFIG_HOME; the
    // desktop entry lies likewise below XDG_DATA_HOME.
    QString classesStore() const { return path(QStringLiteral("config/Tarvex/upload-clients.ini")); }

    // Starts from the test's own environment and redirects the home and XDG folders into the
    // sandbox, so registering and unregistering do not touch the settings of the person running
    // the tests. The result is a copy that a test may alter before passing it to run().
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        // Lets the handler create its GUI application on a machine without a display.
        // registersWithoutADisplay() takes this variable out again to test the handler's own
        // behaviour.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The handler uses the system's proxy settings; the fake server is local.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QLatin1String(name));
        return environment;
    }

    // Returns without waiting for the program to be up, and the caller owns the process.
    // Environment and channel mode are set first because they take effect only for a later start.
    QProcess *start(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment) const
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(environment);
        // Standard output and standard error arrive as one stream, so a test finds a message
        // whichever of the two the program wrote it to.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
        return process;
    }

    QProcess *start(const QString &program, const QStringList &arguments) const
    {
        return start(program, arguments, environment());
    }

    // Runs a program to its end and collects its output. An empty program means the installed
    // handler and an empty environment means the sandbox's own, so a deliberately empty
    // environment cannot be passed.
    Result run(const QStringList &arguments, const QString &program = QString(),
               const QProcessEnvironment &environment = QProcessEnvironment()) const
    {
        std::unique_ptr<QProcess> process(start(program.isEmpty() ? this->program() : program, arguments,
                                                environment.isEmpty() ? this->environment() : environment));
        Result result;
        // waitForFinished() also returns false when the program could not be started, so that case
        // takes this branch too and leaves the exit code at -1. After a timeout the output
        // gathered so far is still returned for the failure message.
        if (!process->waitForFinished(60000)) {
            process->kill();
            process->waitForFinished(5000);
        } else if (process->exitStatus() == QProcess::NormalExit) {
            result.exitCode = process->exitCode();
        }
        result.output = process->readAll();
        return result;
    }

    // The client registers itself while running under the sandbox's environment, so this user
    // alone gets it. Tests that leave this call out exercise the handler without a client.
    bool installRecordingClient() const
    {
        const Result result = run({QStringLiteral("--register"), UploadClientClass, QStringLiteral("--log"), callLog()},
                                  QStringLiteral(TOOLS_DIR "/recording-upload-client"));
        return result.exitCode == 0;
    }

    // The UpLoad calls the client received, each as its four arguments.
    QList<QStringList> uploadCalls() const
    {
        QList<QStringList> calls;
        // Each log line is one JSON object. For example,
        // {"method":"UpLoad","arguments":["a","b","","7"]} becomes the list UpLoad, a, b, empty,
        // 7. The empty piece after the final line break is skipped.
        for (const QByteArray &line : readAll(callLog()).split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            QStringList arguments;
            // toString() gives an empty string for a value that is not a string, so a null
            // argument and an empty one look the same in the comparison.
            for (const QJsonValue &value : call.value(QStringLiteral("arguments")).toArray())
                arguments << value.toString();
            calls << (QStringList{call.value(QStringLiteral("method")).toString()} + arguments);
        }
        return calls;
    }

    // The client runs on its own after the handler has ended (nothing waits
    // for it), so its calls reach the log a moment later: wait for the
    // expected number, then a little longer for any call too many.
    QList<QStringList> awaitUploadCalls(int expected) const
    {
        QElapsedTimer clock;
        clock.start();
        // Running out of time is not reported here: the calls found so far are returned and the
        // caller's comparison fails. With an expected count of 0 the loop does not run at all, and
        // only the short wait below remains to catch an unwanted call.
        while (uploadCalls().size() < expected && clock.elapsed() < 15000)
            QTest::qWait(20);
        QTest::qWait(150);
        return uploadCalls();
    }

    // Reverses the updater script's format. A record of "/WEB", NUL, "--", NUL splits into three
    // parts, "/WEB", "--" and an empty one, and the last is dropped. A missing record splits into
    // a single empty part and so gives an empty list.
    QStringList updaterArguments() const
    {
        QStringList arguments;
        const QByteArray record = readAll(updaterRecord());
        for (const QByteArray &argument : record.split('\0'))
            arguments << QString::fromUtf8(argument);
        if (!arguments.isEmpty())
            arguments.removeLast(); // after the last NUL
        return arguments;
    }

private:
    // Deletes the whole folder when the sandbox goes out of scope, so files have to be examined
    // before that. It also makes Sandbox impossible to copy.
    QTemporaryDir root;
};

// The expected form of one call, laid out as uploadCalls() returns it: the method name first, then
// user, password, an empty third argument and a single item. A link with several items yields one
// such call for each item.
QStringList upLoad(const QString &item)
{
    return {QStringLiteral("UpLoad"), User, Password, QString(), item};
}

// A private X server for launchers that want a display (xdg-open opens a
// link only where there is one). Xvfb writes its display number to
// standard output once it takes connections.
class PrivateDisplay {
public:
    // Asks the X server to end with terminate() so that it can clean up after itself. If it is
    // still running after five seconds, the destructor of QProcess kills it.
    ~PrivateDisplay()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    // With -displayfd the X server picks a free display number by itself, so test runs side by
    // side do not collide. Descriptor 1 is its standard output, which is read here.
    bool start(const QString &program)
    {
        server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        QElapsedTimer clock;
        clock.start();
        // The wait ends with a complete line, after ten seconds, or when the server is no longer
        // running, which includes a failed start. Without a line the number stays empty and
        // start() returns false.
        while (!server.canReadLine() && clock.elapsed() < 10000 && server.state() != QProcess::NotRunning)
            server.waitForReadyRead(100);
        number = QString::fromLatin1(server.readLine().trimmed());
        return !number.isEmpty();
    }

    // Turns a number such as 99 into the DISPLAY value ":99". It is meaningful only after start()
    // has returned true.
    QString name() const { return QLatin1Char(':') + number; }

private:
    QProcess server;
    QString number;
};

// Adds the program's whole output to a failure message. Like QVERIFY2 it returns from the calling
// function on failure, so it fits only functions that return void.
#define VERIFY_OUTPUT(condition, result) QVERIFY2(condition, (result).output.constData())
} // namespace

// The tests share one fake server but each builds its own Sandbox, so registrations, logs and
// updater records do not carry over from one test or data row to the next. Routes do live in the
// shared server, which is why init() sets the version document anew.
class TestDrovik : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void registerAndUnregisterAreIdempotent();
    void registerWithUnregisterRegistersOnly();
    void registersWithoutADisplay();
    void registrationThatCannotWriteItsEntryFails();
    void linkResumesItsItems_data();
    void linkResumesItsItems();
    void itemsBeyondWhatTheClientTakesAtOnceArriveInOrder();
    void linkNeverBecomesAnOption();
    void outsideValuesStayOnTheirLogLine_data();
    void outsideValuesStayOnTheirLogLine();
    void missingUploadClientIsLogged();
    void desktopLaunchersHandTheLinkToTheClient_data();
    void desktopLaunchersHandTheLinkToTheClient();
    void commandLineWithoutLink();
    void unreadableVersionDocumentStillHandlesLink();
    void endlessVersionDocumentStillHandlesLink();
    void newerBuildStartsUpdaterWithTheHandlerArguments();
    void newerInstallerIsDownloadedInsteadOfTheLink();

private:
    // A test that needs another answer calls this, or sets the same route itself, after init() and
    // before it runs the handler.
    void serveVersion(const QByteArray &document)
    {
        server.route("GET", "/yomdar/version.json", fakehttp::Reply::json(document));
    }

    fakehttp::Server server;
};

// If either check fails, Qt Test runs none of the test functions. The server has to start here
// because every Sandbox::create() writes its origin into a configuration.
void TestDrovik::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(DELIVERY_DIR "/Drovik")));
    QVERIFY(server.start());
}

// Qt Test calls this before every test function and before every data row. It serves version
// numbers with which the handler goes on to the link, and empties the request list so that counts
// cover the current test only.
void TestDrovik::init()
{
    serveVersion(R"({"install_version":"1.0.0.0","update_version":"0"})");
    server.clearRequests();
}

void TestDrovik::registerAndUnregisterAreIdempotent()
{
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));

    Result result = sandbox.run({QStringLiteral("--register")});
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("스키마 등록 완료: tarvexupload"), result);
    const QByteArray entry = readAll(sandbox.desktopEntry());
    // The line breaks at both ends make this a match of the whole line. "%u" is the desktop entry
    // placeholder for one URL, and the "--" in front of it keeps a link from being read as an
    // option.
    QVERIFY(entry.contains("\nExec=" + sandbox.program().toUtf8() + " -- %u\n"));
    QVERIFY(readAll(sandbox.mimeAppsList()).contains("x-scheme-handler/tarvexupload=tarvexupload-handler.desktop;"));
    const QByteArray keys = readAll(sandbox.classesStore());
    // The doubled backslashes are C++ escapes; the text sought is
    // tarvexupload\shell\open\command\Default= with single ones.
    QVERIFY(keys.contains("tarvexupload\\shell\\open\\command\\Default="));

    // A second registration finds everything in place and writes nothing.
    const QDateTime written = QFileInfo(sandbox.desktopEntry()).lastModified();
    result = sandbox.run({QStringLiteral("--register")});
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("스키마 이미 등록됨(변경 없음): tarvexupload"), result);
    QCOMPARE(readAll(sandbox.desktopEntry()), entry);
    QCOMPARE(readAll(sandbox.classesStore()), keys);
    // Equal contents alone would not show that nothing was written, since a rewrite with the same
    // text passes the comparisons above. The unchanged modification time shows it for the desktop
    // entry.
    QCOMPARE(QFileInfo(sandbox.desktopEntry()).lastModified(), written);

    // The second round finds nothing left to remove and must still succeed with the same message.
    // The content checks accept both a file without the entry and a file that is gone, because
    // readAll() returns an empty array for the latter.
    for (int round = 0; round < 2; ++round) {
        result = sandbox.run({QStringLiteral("--unregister")});
        QCOMPARE(result.exitCode, 0);
        VERIFY_OUTPUT(result.output.contains("스키마 해제 완료: tarvexupload"), result);
        QVERIFY(!QFile::exists(sandbox.desktopEntry()));
        QVERIFY(!readAll(sandbox.mimeAppsList()).contains("tarvexupload"));
        QVERIFY(!readAll(sandbox.classesStore()).contains("tarvexupload"));
    }
    QVERIFY(server.requestsTo("/yomdar/version.json").isEmpty()); // registration checks no update
}

void TestDrovik::registerWithUnregisterRegistersOnly()
{
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    // "--unregister" comes first on purpose: a handler that followed the order of its options
    // would remove something before registering. The checks below therefore also demand that no
    // word of unregistering appears in the output.
    const Result result = sandbox.run({QStringLiteral("--unregister"), QStringLiteral("--register")});
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("스키마 등록 완료"), result);
    VERIFY_OUTPUT(!result.output.contains("해제"), result);
    QVERIFY(QFile::exists(sandbox.desktopEntry()));
}

void TestDrovik::registersWithoutADisplay()
{
    // An installer's "Drovik --register" from a terminal has no display.
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    // The sandbox's environment normally selects the offscreen platform, which would hide a
    // dependence on a display, so that variable is removed together with the two display
    // variables.
    QProcessEnvironment environment = sandbox.environment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    const Result result = sandbox.run({QStringLiteral("--register")}, QString(), environment);
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("스키마 등록 완료: tarvexupload"), result);
}

void TestDrovik::registrationThatCannotWriteItsEntryFails()
{
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    // A file where the applications folder must be: the class keys can be
    // written, the desktop entry cannot.
    QFile blocker(sandbox.path(QStringLiteral("data/applications")));
    // Opening for writing creates the file, and closing it leaves an empty one in the folder's
    // place.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Result result = sandbox.run({QStringLiteral("--register")});
    QCOMPARE(result.exitCode, 1);
    VERIFY_OUTPUT(result.output.contains("스키마 등록 실패: tarvexupload"), result);

    // Once the way is clear, registering again completes the registration.
    QVERIFY(QFile::remove(blocker.fileName()));
    // The class keys may be left over from the failed attempt. The second run must nevertheless
    // report a completed registration, not the "already registered" message, because the desktop
    // entry was still lacking.
    result = sandbox.run({QStringLiteral("--register")});
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("스키마 등록 완료: tarvexupload"), result);
}

void TestDrovik::linkResumesItsItems_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("items");   // handed to the client, in order
    QTest::addColumn<QString>("logLine");

    const QString unsupported = QStringLiteral("지원하지 않는 action :");
    QTest::newRow("resume") << QStringList{resumeLink(QStringLiteral("1|2"))}
                            << QStringList{"1", "2"} << QStringLiteral("[resume] user : 셀러 a&b , item : 1|2");
    // The action is matched without regard to case, and the log shows it in lower case although
    // the link has it in capitals.
    QTest::newRow("action in capitals") << QStringList{resumeLink(QStringLiteral("7"), QStringLiteral("RESUME"))}
                                        << QStringList{"7"} << QStringLiteral("[resume] user :");
    // Splitting "12||34|" at the bars gives 12, empty, 34 and empty. The empty parts lead to no
    // call, while the log keeps the item text as it came.
    QTest::newRow("empty item parts") << QStringList{resumeLink(QStringLiteral("12||34|"))}
                                      << QStringList{"12", "34"} << QStringLiteral("item : 12||34|");
    // The item value is decoded before it is split: "5%7C6" becomes "5|6" and then two items.
    QTest::newRow("encoded bars") << QStringList{resumeLink(QStringLiteral("5%7C6"))}
                                  << QStringList{"5", "6"} << QStringLiteral("item : 5|6");
    QTest::newRow("link after --") << QStringList{"--", resumeLink(QStringLiteral("3|4"))}
                                   << QStringList{"3", "4"} << QStringLiteral("[Drovik] URL 수신 :");
    // Only the first of several links is handled; the second item must not reach the client.
    QTest::newRow("two links") << QStringList{resumeLink(QStringLiteral("1")), resumeLink(QStringLiteral("2"))}
                               << QStringList{"1"} << QStringLiteral("item : 1");
    // Without the two slashes "resume" is the path of the URL and not its host. The action is
    // taken from the host, so it is empty here and the link is refused.
    QTest::newRow("no host") << QStringList{QStringLiteral("tarvexupload:resume?%1&%2&item=1").arg(UserQuery, PasswordQuery)}
                             << QStringList{} << unsupported;
    QTest::newRow("other action") << QStringList{resumeLink(QStringLiteral("1"), QStringLiteral("delete"))}
                                  << QStringList{} << QStringLiteral("지원하지 않는 action : delete");
    // This row and the next show that user and password are needed together; with either one
    // lacking, no call is made.
    QTest::newRow("user without password") << QStringList{QStringLiteral("tarvexupload://resume?%1&item=1").arg(UserQuery)}
                                           << QStringList{} << QStringLiteral("[resume] user/userpw 파라미터가 필요합니다.");
    QTest::newRow("password without user") << QStringList{QStringLiteral("tarvexupload://resume?%1&item=1").arg(PasswordQuery)}
                                           << QStringList{} << QStringLiteral("[resume] user/userpw 파라미터가 필요합니다.");
}

void TestDrovik::linkResumesItsItems()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, items);
    QFETCH(QString, logLine);
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());

    // The exit code is 0 for the refused links too, so the log line and the calls received are
    // what tell the rows apart.
    const Result result = sandbox.run(arguments);
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains(logLine.toUtf8()), result);
    QList<QStringList> expected;
    for (const QString &item : items)
        expected << upLoad(item);
    QCOMPARE(sandbox.awaitUploadCalls(expected.size()), expected);

    // The settings store the handler opens holds the uploader's password too.
    QCOMPARE(QFile(sandbox.path(QStringLiteral("config/Tarvex/yomdar.conf"))).permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // The password reaches the client, never the log.
    VERIFY_OUTPUT(!result.output.contains(Password.toUtf8()), result);
    // The log also shows the received link, so the password is searched for in its encoded
    // spelling as well, by two fragments of PasswordQuery.
    VERIFY_OUTPUT(!result.output.contains("p%25w"), result);
    VERIFY_OUTPUT(!result.output.contains("x%20y"), result);
    QVERIFY(!QFile::exists(sandbox.updaterRecord()));
}

void TestDrovik::itemsBeyondWhatTheClientTakesAtOnceArriveInOrder()
{
    // More calls than the client's input holds while the handler runs: the
    // handler still ends at once, and the rest reaches the client after it.
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());
    // With the password repeated 41 times, 533 bytes in UTF-8, the 3000 calls carry about 1.6
    // million bytes of password alone. The link itself is only some 15,000 characters long, well
    // below the 128 KiB that Linux allows for a single argument; keep that limit in mind when
    // raising the numbers.
    QStringList items;
    for (int i = 1; i <= 3000; ++i)
        items << QString::number(i);
    // mid() cuts off "userpw=", so the value follows itself 40 more times: 41 copies in all,
    // matching the repeated(41) used for the expected password.
    const QString longPasswordQuery = PasswordQuery + PasswordQuery.mid(QStringLiteral("userpw=").size()).repeated(40);
    const QString link = QStringLiteral("tarvexupload://resume?%1&%2&item=%3")
                             .arg(UserQuery, longPasswordQuery, items.join(QLatin1Char('|')));

    const Result result = sandbox.run({QStringLiteral("--"), link});
    QCOMPARE(result.exitCode, 0);
    const QList<QStringList> calls = sandbox.awaitUploadCalls(items.size());
    // Has to come before the loop: QCOMPARE leaves the function when the sizes differ, which keeps
    // calls.at(i) within range.
    QCOMPARE(calls.size(), items.size());
    const QString longPassword = Password.repeated(41);
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(calls.at(i), (QStringList{QStringLiteral("UpLoad"), User, longPassword, QString(), items.at(i)}));
    VERIFY_OUTPUT(!result.output.contains(Password.toUtf8()), result);
}

void TestDrovik::linkNeverBecomesAnOption()
{
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());
    // Registering first gives "--unregister" something to destroy. If the handler obeyed it, the
    // desktop entry checked at the end of each round would be gone.
    QCOMPARE(sandbox.run({QStringLiteral("--register")}).exitCode, 0);

    // What the desktop passes after "--" is the link, whatever it looks like;
    // neither the handler's options nor Qt's own (-platform, -stylesheet=)
    // are read from it.
    for (const QString &link : {QStringLiteral("--unregister"), QStringLiteral("-h"),
                                QStringLiteral("-platform"), QStringLiteral("-stylesheet=/nonexistent.qss"),
                                QStringLiteral("-tarvexupload://resume?a=1")}) {
        const Result result = sandbox.run({QStringLiteral("--"), link});
        QCOMPARE(result.exitCode, 0);
        // The line break at the end proves that the link was logged whole and with nothing added.
        VERIFY_OUTPUT(result.output.contains("[Drovik] URL 수신 : " + link.toUtf8() + '\n'), result);
        VERIFY_OUTPUT(result.output.contains("지원하지 않는 action :"), result);
        VERIFY_OUTPUT(!result.output.contains("Usage:"), result);
        QVERIFY(QFile::exists(sandbox.desktopEntry()));
    }
    QVERIFY(sandbox.uploadCalls().isEmpty());
}

void TestDrovik::outsideValuesStayOnTheirLogLine_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("logLine"); // a whole line of the log
    // The user value decodes to "a", a carriage return, a line feed and "[Drovik] fake". Written
    // raw it would begin a new log line that looks like the handler's own; written as escapes it
    // stays within its line.
    QTest::newRow("forged line") << QStringLiteral("user=a%0D%0A%5BDrovik%5D%20fake&userpw=s3cret&item=1")
                                 << QByteArray("[resume] user : a\\r\\n[Drovik] fake , item : 1");
    QTest::newRow("NUL") << QStringLiteral("user=a%00b&userpw=s3cret&item=1%002")
                         << QByteArray("[resume] user : a\\x00b , item : 1\\x002");
    // U+2028 is a line separator outside ASCII, so escaping only the ASCII control characters
    // would not be enough for this row.
    QTest::newRow("escape sequence and separator")
        << QStringLiteral("user=%1B%5B2J%E2%80%A8x&userpw=s3cret&item=1")
        << QByteArray("[resume] user : \\x1B[2J\\u{2028}x , item : 1");
}

void TestDrovik::outsideValuesStayOnTheirLogLine()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, logLine);
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    const Result result = sandbox.run({QStringLiteral("--"), QStringLiteral("tarvexupload://resume?") + query});
    QCOMPARE(result.exitCode, 0);
    // Split at line feeds, the output is compared line by line: contains() on the list demands an
    // exact line, not a part of one.
    const QList<QByteArray> lines = result.output.split('\n');
    VERIFY_OUTPUT(lines.contains(logLine), result);
    for (const QByteArray &line : lines) {
        VERIFY_OUTPUT(!line.startsWith("[Drovik] fake"), result);
        VERIFY_OUTPUT(!line.contains('\r') && !line.contains('\0') && !line.contains('\x1b'), result);
    }
    VERIFY_OUTPUT(!result.output.contains("s3cret"), result);
}

void TestDrovik::missingUploadClientIsLogged()
{
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    // The link carries two items on purpose, so the count below also shows that the hint is given
    // once and not once per item.
    const Result result = sandbox.run({resumeLink(QStringLiteral("1|2"))});
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("[resume] 컨트롤 초기화 실패 (업로드 클라이언트 미설치?)"), result);
    // One line says that no client is registered and how to register one.
    QByteArrayList told;
    for (const QByteArray &line : result.output.split('\n'))
        if (line.contains("no upload client registered"))
            told << line;
    QCOMPARE(told.size(), 1);
    VERIFY_OUTPUT(told.first().contains("recording-upload-client --register " + UploadClientClass.toLatin1()), result);
}

void TestDrovik::desktopLaunchersHandTheLinkToTheClient_data()
{
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<QStringList>("arguments");
    // xdg-open without a desktop environment uses its own generic launcher,
    // which takes the Exec key's first word as it stands.
    QTest::newRow("xdg-open, no desktop") << QStringLiteral("xdg-open") << QStringList{};
    QTest::newRow("gio open") << QStringLiteral("gio") << QStringList{QStringLiteral("open")};
}

void TestDrovik::desktopLaunchersHandTheLinkToTheClient()
{
    QFETCH(QString, launcher);
    QFETCH(QStringList, arguments);
    const QString launcherPath = QStandardPaths::findExecutable(launcher);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    // A machine without these tools skips the row instead of failing it, so a passing run does not
    // by itself show that the launchers were tried.
    if (launcherPath.isEmpty() || xvfb.isEmpty())
        QSKIP("xdg-utils, libglib2.0-bin or xvfb is not installed (tools/install-deps.sh installs them)");

    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());
    // The launchers find the handler through the desktop entry and the mimeapps.list that this
    // registration writes, so it has to come before them.
    QCOMPARE(sandbox.run({QStringLiteral("--register")}).exitCode, 0);

    PrivateDisplay display;
    QVERIFY(display.start(xvfb));
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    // No desktop environment of any kind, and no session bus that could
    // name one.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
                             "DESKTOP", "BROWSER", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QLatin1String(name));

    // Here run() starts the launcher and not the handler, so the exit code is the launcher's. For
    // gio the arguments become "open" and the link, for xdg-open the link alone.
    const Result result = sandbox.run(arguments << resumeLink(QStringLiteral("21|22")), launcherPath, environment);
    VERIFY_OUTPUT(result.exitCode == 0, result);
    QCOMPARE(sandbox.awaitUploadCalls(2), (QList<QStringList>{upLoad(QStringLiteral("21")), upLoad(QStringLiteral("22"))}));
}

void TestDrovik::commandLineWithoutLink()
{
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));

    Result result = sandbox.run({});
    QCOMPARE(result.exitCode, 0);
    VERIFY_OUTPUT(result.output.contains("사용법:\n  Drovik --register      스키마 등록\n"
                                         "  Drovik --unregister    스키마 해제\n"
                                         "  Drovik <tarvexupload://...>       URL 처리"),
                  result);

    // The help lists the handler's own options only, none of Qt's, which
    // it does not read.
    for (const QString &help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        result = sandbox.run({help});
        QCOMPARE(result.exitCode, 0);
        VERIFY_OUTPUT(result.output.contains("현재 실행 파일을 tarvexupload:// 스키마 핸들러로 등록"), result);
        VERIFY_OUTPUT(result.output.contains("tarvexupload:// 스키마 핸들러 등록 해제"), result);
        VERIFY_OUTPUT(result.output.contains("처리할 tarvexupload:// URL"), result);
        for (const char *qtOption : {"--help-all", "--platform", "--qwindowtitle", "--reverse", "--session"})
            VERIFY_OUTPUT(!result.output.contains(qtOption), result);
    }

    // Options it does not know are refused in the program's own name.
    for (const QString &option : {QStringLiteral("--no-such-option"), QStringLiteral("--help-all"),
                                  QStringLiteral("-platform")}) {
        // A valid link stands behind each unknown option. One bad option must stop the whole
        // command line, so the link may not even be logged as received.
        result = sandbox.run({option, resumeLink(QStringLiteral("1"))});
        QCOMPARE(result.exitCode, 1);
        VERIFY_OUTPUT(result.output.startsWith("Drovik: Unknown option"), result);
        VERIFY_OUTPUT(!result.output.contains("yomdar"), result);
        VERIFY_OUTPUT(!result.output.contains("URL 수신"), result);
    }
    // The refusal quotes the option on its one line.
    result = sandbox.run({QStringLiteral("--x\r\n[Drovik] fake"), resumeLink(QStringLiteral("1"))});
    QCOMPARE(result.exitCode, 1);
    VERIFY_OUTPUT(result.output.contains("x\\r\\n[Drovik] fake"), result);
}

void TestDrovik::unreadableVersionDocumentStillHandlesLink()
{
    // Set after init(), this answer takes the place of the usual one; the next init() puts the
    // readable document back.
    server.route("GET", "/yomdar/version.json", fakehttp::Reply::text("<html>busy</html>", 503, "text/html"));
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());
    const Result result = sandbox.run({resumeLink(QStringLiteral("8"))});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(sandbox.awaitUploadCalls(1), QList<QStringList>{upLoad(QStringLiteral("8"))});
    // Exactly one request: the failed check is not repeated before the link is handled.
    QCOMPARE(server.requestsTo("/yomdar/version.json").size(), 1);
}

// An update host that sends without end within the version check: the
// handler breaks the reply off at its bound and handles the link. It runs
// with its data segment limited, so reading the reply whole would end it.
void TestDrovik::endlessVersionDocumentStillHandlesLink()
{
    fakehttp::Reply endless = fakehttp::Reply::json(R"({"install_version":"1.0.0.0","update_version":"0"})");
    endless.endlessBody = true;
    endless.chunked = true;
    endless.bytesPerSecond = 64 * 1024 * 1024; // 512 MiB within the check's 8 s
    server.route("GET", "/yomdar/version.json", endless);
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());
    QElapsedTimer clock;
    clock.start();
    // A sanitizer's shadow memory does not fit any data limit: such a build
    // runs without one.
#if defined(__SANITIZE_ADDRESS__)
    const Result result = sandbox.run({resumeLink(QStringLiteral("8"))});
#else
    // prlimit sets the limit and then becomes the handler, so the exit code and output are the
    // handler's own. The limit is 402653184 bytes, less than the 512 MiB that could arrive during
    // the check.
    const Result result = sandbox.run({QStringLiteral("--data=%1").arg(qint64(384) * 1024 * 1024), sandbox.program(),
                                       resumeLink(QStringLiteral("8"))},
                                      QStringLiteral("/usr/bin/prlimit"));
#endif
    VERIFY_OUTPUT(result.exitCode == 0, result);
    // The bound is 16 MiB, which at 64 MiB per second is reached after about a quarter of a
    // second, long before the check's time runs out.
    VERIFY_OUTPUT(result.output.contains("broken off: longer than 16777216 bytes"), result);
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed()))); // within the check's own wait
    QCOMPARE(sandbox.awaitUploadCalls(1), QList<QStringList>{upLoad(QStringLiteral("8"))});
}

void TestDrovik::newerBuildStartsUpdaterWithTheHandlerArguments()
{
    serveVersion(R"({"install_version":"1.0.0.0","update_version":"105"})");
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());
    // Kept in one variable because the test depends on later runs having exactly the same
    // arguments as the first.
    const QStringList arguments{QStringLiteral("--"), resumeLink(QStringLiteral("1|2"))};

    Result result = sandbox.run(arguments);
    QCOMPARE(result.exitCode, 0);
    // The updater runs on its own, so its record may appear only after the handler has ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.updaterRecord()), 10000);
    // "/WEB" comes first, then the handler's arguments unchanged, including the "--", so that the
    // updater can pass them on when it starts the handler again.
    QCOMPARE(sandbox.updaterArguments(), QStringList{QStringLiteral("/WEB")} + arguments);
    QVERIFY(sandbox.uploadCalls().isEmpty());
    VERIFY_OUTPUT(!result.output.contains("URL 수신"), result);
    VERIFY_OUTPUT(!result.output.contains(Password.toUtf8()), result);

    // The updater restarts the handler with the same arguments without having
    // installed the build: the link is handled and the updater not started again.
    QVERIFY(QFile::remove(sandbox.updaterRecord()));
    result = sandbox.run(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(sandbox.awaitUploadCalls(2), (QList<QStringList>{upLoad(QStringLiteral("1")), upLoad(QStringLiteral("2"))}));
    QTest::qWait(300);
    QVERIFY(!QFile::exists(sandbox.updaterRecord()));

    // A later link tries the update again.
    result = sandbox.run(arguments);
    QCOMPARE(result.exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.updaterRecord()), 10000);
    // The log still holds the two calls of the second run. Had this third run handled the link as
    // well, there would be four.
    QCOMPARE(sandbox.awaitUploadCalls(2).size(), 2);
}

void TestDrovik::newerInstallerIsDownloadedInsteadOfTheLink()
{
    serveVersion(R"({"install_version":"1.0.0.1","update_version":"105"})");
    // The missing installer makes the download fail at once, while the request itself is still
    // recorded for the check below.
    server.route("GET", "/yomdar/tarvex_ym_setup.exe", fakehttp::Reply::notFound());
    Sandbox sandbox;
    QVERIFY(sandbox.create(server));
    QVERIFY(sandbox.installRecordingClient());

    // The dialog waits for the user after the failed download; the test
    // only watches the request and ends the handler.
    std::unique_ptr<QProcess> handler(sandbox.start(sandbox.program(), {resumeLink(QStringLiteral("1"))}));
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/yomdar/tarvex_ym_setup.exe").isEmpty(), 30000);
    QTest::qWait(500);
    handler->kill();
    handler->waitForFinished(5000);
    const QByteArray output = handler->readAll();
    QVERIFY2(!output.contains("URL 수신"), output.constData());
    QVERIFY(sandbox.uploadCalls().isEmpty());
    // The version document announces a newer build as well as a newer installer. The installer
    // takes precedence, so the updater must not have been started.
    QVERIFY(!QFile::exists(sandbox.updaterRecord()));
}

// Gives the test a QCoreApplication only, so the test program needs no display of its own; the
// offscreen setting concerns just the programs it starts.
QTEST_GUILESS_MAIN(TestDrovik)
#include "tst_drovik.moc"
