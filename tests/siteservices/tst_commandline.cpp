// Windows command-line quoting, its inverse split, and starting programs.
#include "SharedUtilities.h"
#include "ShellExecute.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// Checks that Windows command-line text survives the trip from argument list to text and back, and
// that programs start with exactly those arguments. The text cases run quoteArgument and
// platform::splitCommandLine over table rows and over one joined line. The start cases go through
// startElevated, runElevated and platform::shellExecute: one puts an interceptor in place of the
// launch, others run the ARG_RECORDER program, which leaves its folder and arguments in a JSON
// file that waitForRecord polls for. The interceptor is state shared by the tests, so cleanup
// takes it out after each of them.
class CommandLineTest : public QObject {
    Q_OBJECT

    QJsonArray waitForRecord(const QString &path)
    {
        // QFileInfo gives size 0 for a missing file, so "not created yet" and "still empty" both
        // keep the loop going, for about 10 seconds at most. A new QFileInfo is built on each pass
        // because an existing one caches the size.
        for (int waited = 0; QFileInfo(path).size() == 0 && waited < 10000; waited += 50)
            QTest::qWait(50);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // After a timeout there are no bytes to parse and the array is empty, so the failure shows
        // in the caller's comparisons.
        return QJsonDocument::fromJson(file.readAll()).array();
    }

private slots:
    void cleanup()
    {
        // The interceptor set in startElevatedHandsOverQuotedText writes to a local variable of
        // that test, so it must not outlive it. Qt Test calls this slot even after a failed test.
        platform::setShellExecuteInterceptor(nullptr);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("plain backslashes") << "C:\\dir\\file" << "C:\\dir\\file";
        // Without the quotes an empty argument would leave no trace in the text and the split
        // would lose it.
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("blank") << "a b" << "\"a b\"";
        QTest::newRow("tab") << "a\tb" << "\"a\tb\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \\\"hi\\\"\"";
        QTest::newRow("lone quote") << "\"" << "\"\\\"\"";
        // Backslashes directly before a quote are doubled and the quote gets one more: 1 becomes 2
        // + 1 = 3 here, and 2 become 4 + 1 = 5 in the next row.
        QTest::newRow("backslash before quote") << "a\\\"b" << "\"a\\\\\\\"b\"";
        QTest::newRow("two backslashes before quote") << "a\\\\\"b" << "\"a\\\\\\\\\\\"b\"";
        // The closing quote follows the last backslash, so that one is doubled too; a single one
        // would turn the closing quote into a literal character.
        QTest::newRow("trailing backslash") << "C:\\my dir\\" << "\"C:\\my dir\\\\\"";
        QTest::newRow("two trailing backslashes") << "a b\\\\" << "\"a b\\\\\\\\\"";
        QTest::newRow("inner backslashes stay") << "a\\\\b c" << "\"a\\\\b c\"";
    }

    void quoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(quoteArgument(argument), quoted);
        // The split reads each quoted argument back unchanged.
        QCOMPARE(platform::splitCommandLine(quoteArgument(argument)), QStringList{argument});
    }

    void splitOfJoinedArguments()
    {
        const QStringList arguments{"/WEB", "", "a b", "x\\\"y", "tail\\", "C:\\p q\\\\",
                                    "\"", "한글 인자", "plain"};
        QStringList quoted;
        for (const QString &a : arguments)
            quoted << quoteArgument(a);
        QCOMPARE(platform::splitCommandLine(quoted.join(' ')), arguments);
    }

    void splitOfHandWrittenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks only") << "  \t " << QStringList{};
        QTest::newRow("runs of blanks") << "  a   b  " << QStringList{"a", "b"};
        // Quotes only change how blanks are read and do not end a word, so a, b c and d join into
        // one argument.
        QTest::newRow("quotes inside a word") << "a\"b c\"d" << QStringList{"ab cd"};
        QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\"" << QStringList{"a\"b"};
        QTest::newRow("unclosed quote") << "\"a b" << QStringList{"a b"};
        QTest::newRow("backslashes not before a quote") << "\\\\server\\share"
                                                        << QStringList{"\\\\server\\share"};
        QTest::newRow("installer switch") << "/AUTO" << QStringList{"/AUTO"};
    }

    void splitOfHandWrittenText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        QCOMPARE(platform::splitCommandLine(text), arguments);
    }

    void startElevatedHandsOverQuotedText()
    {
        QStringList seenArguments;
        platform::setShellExecuteInterceptor(
            [&](const platform::ShellExecuteRequest &request, platform::ShellExecuteResult &result) {
                seenArguments = request.arguments;
                result.started = true;
                return true;
            });
        QVERIFY(startElevated("/opt/x/Updater", {"/WEB", "a b"}));
        QCOMPARE(seenArguments, (QStringList{"/WEB", "a b"}));

        // startElevated takes a list and runElevated takes command-line text, but both must reach
        // the interceptor as a list.
        QVERIFY(runElevated("/opt/x/Updater", "/APP"));
        QCOMPARE(seenArguments, QStringList{"/APP"});
    }

    void startElevatedStartsARealProgram()
    {
        QTemporaryDir scratch;
        const QString record = scratch.filePath("args.json");
        const QStringList arguments{"/WEB", "a b", "q\"x", "tail\\", "", "tarvexupload://resume?a=1&b=2"};
        QVERIFY(startElevated(ARG_RECORDER, QStringList{record} + arguments));
        const QJsonArray recorded = waitForRecord(record);
        // The recorder writes its folder first and leaves out the record path, so 6 arguments give
        // 7 entries and argument i sits at i + 1.
        QCOMPARE(recorded.size(), arguments.size() + 1);
        // The program starts in its own folder.
        QCOMPARE(recorded.at(0).toString(), QFileInfo(ARG_RECORDER).absolutePath());
        for (int i = 0; i < arguments.size(); ++i)
            QCOMPARE(recorded.at(i + 1).toString(), arguments.at(i));
    }

    void programPathWithWindowsSeparators()
    {
        QTemporaryDir scratch;
        const QString record = scratch.filePath("args.json");
        QString windowsStyle = QString(ARG_RECORDER);
        windowsStyle.replace('/', '\\');
        // runElevated takes one text, so a blank in the temporary path would split it in two
        // without quoteArgument.
        QVERIFY(runElevated(windowsStyle, quoteArgument(record) + " one"));
        QCOMPARE(waitForRecord(record).at(1).toString(), QString("one"));
    }

    void missingProgramIsReported()
    {
        QVERIFY(!runElevated("/nonexistent/folder/Updater", "/APP"));
        const platform::ShellExecuteResult result =
            platform::shellExecute({"/nonexistent/folder/Updater", {}, {}, true, 1000});
        QVERIFY(!result.started);
        QVERIFY(!result.errorString.isEmpty());
    }

    void waitingGivesTheExitCode()
    {
        QTemporaryDir scratch;
        platform::ShellExecuteRequest request;
        request.program = ARG_RECORDER;
        request.arguments = QStringList{scratch.filePath("r.json"), "a", "b", "c"};
        request.wait = true;
        request.waitTimeoutMs = 10000;
        const platform::ShellExecuteResult result = platform::shellExecute(request);
        QVERIFY(result.started);
        QVERIFY(result.finished);
        // The expected code equals the number of arguments after the record path: a, b and c.
        QCOMPARE(result.exitCode, 3);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
