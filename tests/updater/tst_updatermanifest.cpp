// The updater's command line, install id, loose JSON readers and the
// validation of manifest entries.

#include "ImplementationConfig.h"
#include "InstallId.h"
#include "InstanceLock.h"
#include "ManifestFormat.h"
#include "Updater.h"
#include "UpdaterCommandLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks the small parsers through tables of input and expected result, and the manifest entries
// through one Updater shared by the tests. initTestCase() builds that Updater on a temporary
// installation, and from then on this process holds the installation's instance lock. Qt Test runs
// the slots in the order declared here, so the lock test, which has to give up both, must put a
// new Updater in place for the entry tests after it.
class UpdaterManifestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandLine_data();
    void commandLine();
    void installId();
    void instanceLockRefusesPlantedFiles();
    void int64Values_data();
    void int64Values();
    void boolValues_data();
    void boolValues();
    void parseErrorText();
    void urlPaths();
    void entries_data();
    void entries();
    void entryOutsideThroughLink();

private:
    QTemporaryDir installation;
    std::unique_ptr<Updater> updater;
};

void UpdaterManifestTest::initTestCase()
{
    QVERIFY(installation.isValid());
    // Nothing answers here: the chain the constructor schedules ends quietly.
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/update"),
                                              QStringLiteral("http://127.0.0.1:1"));
    // Must be set before the constructor runs, which takes its installation folder from it; the
    // comparison below confirms that it did.
    Updater::installDirOverride = installation.path();
    updater = std::make_unique<Updater>(0, QStringList());
    QCOMPARE(updater->installDir, installation.path());
}

void UpdaterManifestTest::cleanupTestCase()
{
    // Undoes the set-up backwards: the Updater goes first, then the lock it worked under, then the
    // override.
    updater.reset();
    releaseSingleInstance();
    Updater::installDirOverride.clear();
}

void UpdaterManifestTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // 0 is a start without a known switch, 1 is /APP and 2 is /WEB.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("forwarded");
    QTest::newRow("none") << QStringList() << 0 << QStringList();
    // The switch itself is not forwarded, and an argument with a blank stays one argument.
    QTest::newRow("/WEB with arguments") << QStringList{"/WEB", "tarvexupload://resume?x=1", "a b"}
                                         << 2 << QStringList{"tarvexupload://resume?x=1", "a b"};
    QTest::newRow("/web lower case") << QStringList{"/web", "x"} << 2 << QStringList{"x"};
    QTest::newRow("/Web alone") << QStringList{"/Web"} << 2 << QStringList();
    // Only /WEB passes its arguments on; /APP drops them.
    QTest::newRow("/APP ignores the rest") << QStringList{"/APP", "one", "two"} << 1 << QStringList();
    QTest::newRow("/app") << QStringList{"/app"} << 1 << QStringList();
    QTest::newRow("WEB without slash") << QStringList{"WEB", "x"} << 0 << QStringList();
    // Only the first argument is looked at, so a switch further back has no effect.
    QTest::newRow("/WEB not first") << QStringList{"x", "/WEB"} << 0 << QStringList();
}

void UpdaterManifestTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(QStringList, forwarded);
    const UpdaterCommandLine result = parseUpdaterCommandLine(arguments);
    QCOMPARE(result.mode, mode);
    QCOMPARE(result.forwardedArguments, forwarded);
}

void UpdaterManifestTest::installId()
{
    QTemporaryDir dir;
    // The sub folder is needed for the spelling "one/sub/.." below, as canonicalFilePath()
    // resolves only paths that exist.
    QVERIFY(QDir(dir.path()).mkpath("one/sub"));
    QVERIFY(QDir(dir.path()).mkpath("two"));
    const QString one = dir.filePath("one");
    const QString id = installIdFor(one);

    const QString canonical = QFileInfo(one).canonicalFilePath();
    // Spells out the recipe: canonical path, case folded, as UTF-8, SHA-256, in lower-case hex.
    // The journal stores this id too, so a change to any step would make an installation's earlier
    // ids stop matching.
    QCOMPARE(id, QString::fromLatin1(QCryptographicHash::hash(canonical.toCaseFolded().toUtf8(),
                                                              QCryptographicHash::Sha256)
                                         .toHex()));
    // SHA-256 gives 32 bytes, two hex digits each.
    QCOMPARE(id.size(), 64);
    QVERIFY(id != installIdFor(dir.filePath("two")));
    // Other spellings of the same folder give the same id.
    QCOMPARE(installIdFor(one + "/sub/.."), id);
    QCOMPARE(installIdFor(one + "/"), id);
    // A link to the folder must not count as a second installation; the canonical path resolves
    // it.
    QVERIFY(QFile::link(one, dir.filePath("alias")));
    QCOMPARE(installIdFor(dir.filePath("alias")), id);
}

void UpdaterManifestTest::instanceLockRefusesPlantedFiles()
{
    // This process holds the lock of its installation already.
    QVERIFY(!acquireSingleInstance(QStringLiteral("another-id")));
    QVERIFY(!acquireSingleInstance(QString()));
    // From here on the process must hold no lock. Otherwise the refusals below would come from
    // that lock and not from the planted files.
    updater.reset();
    releaseSingleInstance();

    // The process id keeps the planted names apart when two runs of this test use the same lock
    // folder.
    const QString stamp = QString::number(QCoreApplication::applicationPid());
    // Repeats the naming of the lock files. If the two drift apart, the files are planted where
    // nobody looks; the isFile() check further down would notice.
    const auto lockPath = [](const QString &id) {
        return instanceLockFolder() + "/Tarvexio_Updater_" + id + ".lock";
    };
    QTemporaryDir dir;
    const QString linkId = "test-link-" + stamp;
    // The link dangles on purpose: an open that creates files and follows links would make the
    // target, and its absence is checked below.
    QVERIFY(QFile::link(dir.filePath("target"), lockPath(linkId)));
    QVERIFY(!acquireSingleInstance(linkId));
    QVERIFY(!QFileInfo::exists(dir.filePath("target"))); // the link was not followed
    QFile::remove(lockPath(linkId));

    const QString fifoId = "test-fifo-" + stamp;
    // A blocking open of a FIFO for only reading or only writing waits for the other end, so an
    // open without care for this would hang here.
    QVERIFY(::mkfifo(QFile::encodeName(lockPath(fifoId)).constData(), 0600) == 0);
    QVERIFY(!acquireSingleInstance(fifoId));
    QFile::remove(lockPath(fifoId));

    // The lock file lives as long as its holder, and a removed one does not
    // let a second holder in.
    const QString ownId = installIdFor(installation.path());
    // Getting the lock now also shows that the two refused attempts left nothing held.
    QVERIFY(acquireSingleInstance(ownId));
    QVERIFY(QFileInfo(lockPath(ownId)).isFile());
    releaseSingleInstance();
    QVERIFY(!QFileInfo::exists(lockPath(ownId)));
    // Plays the part of another process. flock() locks belong to the open file description, so a
    // separate open() conflicts even within one process.
    const int other = ::open(QFile::encodeName(lockPath(ownId)).constData(), O_RDONLY | O_CREAT, 0644);
    QVERIFY(other >= 0);
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    QVERIFY(!acquireSingleInstance(ownId));
    ::close(other);
    // Closing the only descriptor dropped the flock, though the file is still on disk. A leftover
    // file alone must not keep the updater from starting.
    QVERIFY(acquireSingleInstance(ownId));
    releaseSingleInstance();
    QVERIFY(!QFileInfo::exists(lockPath(ownId)));
    // The entry tests need an Updater again. The lock has to be free by now, as the constructor
    // takes it, and the override is still set, so the folder is the same.
    updater = std::make_unique<Updater>(0, QStringList());
}

void UpdaterManifestTest::int64Values_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("ok");
    // Rows that fail expect 0, the value int64Values() puts in before the call.
    QTest::addColumn<qint64>("number");
    QTest::newRow("string 105") << QJsonValue("105") << true << qint64(105);
    QTest::newRow("number 105") << QJsonValue(105) << true << qint64(105);
    QTest::newRow("number 105.0") << QJsonValue(105.0) << true << qint64(105);
    QTest::newRow("string 0") << QJsonValue("0") << true << qint64(0);
    QTest::newRow("string -1") << QJsonValue("-1") << true << qint64(-1);
    // 2^31, one more than a 32-bit int can hold.
    QTest::newRow("large string") << QJsonValue("2147483648") << true << qint64(2147483648LL);
    // A fraction is refused and not rounded, while 105.0 above passes as a whole number.
    QTest::newRow("number 105.5") << QJsonValue(105.5) << false << qint64(0);
    // The largest qint64 is 2^63 - 1, which becomes 2^63 when turned into a double. A range check
    // written as "not above the maximum" in doubles would let this value through and overflow.
    // -2^63 in the next row is exact and still fits.
    QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << false << qint64(0);
    QTest::newRow("-2^63") << QJsonValue(-9223372036854775808.0) << true
                           << std::numeric_limits<qint64>::min();
    QTest::newRow("string 12a") << QJsonValue("12a") << false << qint64(0);
    QTest::newRow("empty string") << QJsonValue("") << false << qint64(0);
    // A JSON true is not taken as 1.
    QTest::newRow("true") << QJsonValue(true) << false << qint64(0);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << qint64(0);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << qint64(0);
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << false << qint64(0);
}

void UpdaterManifestTest::int64Values()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, ok);
    QFETCH(qint64, number);
    qint64 result = 0;
    QCOMPARE(jsonToInt64(value, &result), ok);
    QCOMPARE(result, number);
    // Without a place for the result the call fails, even for values that convert.
    QVERIFY(!jsonToInt64(value, nullptr));
}

void UpdaterManifestTest::boolValues_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("result");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("string 1") << QJsonValue("1") << true;
    // Strings are trimmed and compared without regard to case.
    QTest::newRow("TRUE with blanks") << QJsonValue(" TRUE ") << true;
    QTest::newRow("yes with blanks") << QJsonValue("  yes\t") << true;
    QTest::newRow("Yes") << QJsonValue("Yes") << true;
    // The string "1" counts as true, but the number 1 does not; the run flags of a manifest entry
    // follow the same rule.
    QTest::newRow("number 1") << QJsonValue(1) << false;
    QTest::newRow("string on") << QJsonValue("on") << false;
    QTest::newRow("string 01") << QJsonValue("01") << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
}

void UpdaterManifestTest::boolValues()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, result);
    QCOMPARE(jsonToBool(value), result);
}

void UpdaterManifestTest::parseErrorText()
{
    QJsonParseError error;
    // A parse that succeeds leaves offset 0 and Qt's "no error occurred", which fixes the whole
    // text of the message.
    QJsonDocument::fromJson("[1,2]", &error);
    QCOMPARE(jsonErrorText(error), QStringLiteral("JSON 해석 실패(0): no error occurred"));
    QJsonDocument::fromJson("{\"a\":", &error);
    QCOMPARE(jsonErrorText(error),
             QStringLiteral("JSON 해석 실패(%1): %2").arg(error.offset).arg(error.errorString()));
    // Rules out that the offset in the message is just the 0 of a parse that never failed.
    QVERIFY(error.offset > 0);
}

void UpdaterManifestTest::urlPaths()
{
    const QUrl base("http://127.0.0.1:8123/yomdar/update");
    // The last part of the base stays. QUrl::resolved() would put "105" in place of "update",
    // since the base does not end in a slash.
    QCOMPARE(appendUrlPath(base, "105").toString(), QStringLiteral("http://127.0.0.1:8123/yomdar/update/105"));
    QCOMPARE(appendUrlPath(QUrl("http://h/a/"), "fileinfo.json").toString(),
             QStringLiteral("http://h/a/fileinfo.json"));
    // The name is plain text and not a piece of URL: an unescaped # or ? would start a fragment or
    // a query and cut the name short.
    QCOMPARE(appendUrlPath(QUrl("http://h/a"), "x y#?").toEncoded(), QByteArray("http://h/a/x%20y%23%3F"));
    // The new part goes into the path, in front of the query.
    QCOMPARE(appendUrlPath(QUrl("http://h/a?k=v"), "b").toString(), QStringLiteral("http://h/a/b?k=v"));
}

void UpdaterManifestTest::entries_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<QString>("filepath");
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("run");
    QTest::addColumn<bool>("runwait");

    const QString md5 = "0123456789abcdef0123456789abcdef";
    // Fills in what an accepted entry has by default: no folder, size -1 for unknown, and no run
    // flags. An empty checksum means that md5 is expected. For refused rows these columns do not
    // matter, as entries() stops after comparing the message.
    const auto row = [&](const char *name, const QByteArray &json, const QString &error,
                         const QString &filepath = QString(), qint64 size = -1, bool run = false,
                         bool runwait = false, const QString &checksum = QString()) {
        QTest::newRow(name) << json << error << filepath << (checksum.isEmpty() ? md5 : checksum)
                            << size << run << runwait;
    };
    const QByteArray sum = "\"checksum\":\"0123456789abcdef0123456789abcdef\"";

    row("plain", "{\"filename\":\"a.exe\"," + sum + "}", "");
    // Accepted and normalised: the expected checksum is still the trimmed, lower-case md5.
    row("upper-case checksum with blanks",
        "{\"filename\":\"a.exe\",\"checksum\":\"  0123456789ABCDEF0123456789ABCDEF \"}", "");
    row("31 digits", "{\"filename\":\"a.exe\",\"checksum\":\"0123456789abcdef0123456789abcde\"}",
        "유효하지 않은 MD5 값입니다: a.exe");
    row("33 digits", "{\"filename\":\"a.exe\",\"checksum\":\"0123456789abcdef0123456789abcdef0\"}",
        "유효하지 않은 MD5 값입니다: a.exe");
    // Both the checksum and the name are bad here, so the message shows which is checked first.
    row("checksum reported before the name",
        "{\"filename\":\"con.txt\",\"checksum\":\"xyz\"}", "유효하지 않은 MD5 값입니다: con.txt");
    // Windows reserves its device names with an extension too, and in either letter case.
    row("reserved con.txt", "{\"filename\":\"con.txt\"," + sum + "}",
        "안전하지 않은 업데이트 파일명입니다: con.txt");
    row("reserved LPT1", "{\"filename\":\"LPT1\"," + sum + "}",
        "안전하지 않은 업데이트 파일명입니다: LPT1");
    // Windows drops a dot or blank at the end of a name, so "a." would end up as "a".
    row("name ending in a dot", "{\"filename\":\"a.\"," + sum + "}",
        "안전하지 않은 업데이트 파일명입니다: a.");
    row("name ending in a blank", "{\"filename\":\"a \"," + sum + "}",
        "안전하지 않은 업데이트 파일명입니다: a ");
    row("name with a colon", "{\"filename\":\"a:b\"," + sum + "}",
        "안전하지 않은 업데이트 파일명입니다: a:b");
    row("name with a slash", "{\"filename\":\"../a\"," + sum + "}",
        "안전하지 않은 업데이트 파일명입니다: ../a");
    row("missing name", "{" + sum + "}", "안전하지 않은 업데이트 파일명입니다: ");
    // Four backslashes in the C++ literal are two in the JSON and one in the parsed value, which
    // then becomes a slash.
    row("backslash folder", "{\"filename\":\"a\",\"filepath\":\"bin\\\\sub\"," + sum + "}", "", "bin/sub");
    // Outer blanks are trimmed and empty parts vanish, so the leading slash does not make the path
    // absolute.
    row("slashes around the folder", "{\"filename\":\"a\",\"filepath\":\" /bin//sub/ \"," + sum + "}",
        "", "bin/sub");
    // A lone dot means the installation folder itself. As one part among others, as in "./bin"
    // below, it is refused.
    row("dot folder", "{\"filename\":\"a\",\"filepath\":\".\"," + sum + "}", "", "");
    row("drive letter", "{\"filename\":\"a\",\"filepath\":\"C:/x\"," + sum + "}",
        "안전하지 않은 업데이트 경로입니다: C:/x");
    // Cleaned up, this would be "b" and stay inside the installation; ".." is refused wherever it
    // leads.
    row("dot dot", "{\"filename\":\"a\",\"filepath\":\"a/../b\"," + sum + "}",
        "안전하지 않은 업데이트 경로입니다: a/../b");
    // The message shows slashes, so the backslashes are converted before the check and cannot hide
    // the "..".
    row("dot dot with backslashes", "{\"filename\":\"a\",\"filepath\":\"a\\\\..\\\\..\\\\b\"," + sum + "}",
        "안전하지 않은 업데이트 경로입니다: a/../../b");
    row("NUL in the folder", "{\"filename\":\"a\",\"filepath\":\"a\\u0000b\"," + sum + "}",
        QString("안전하지 않은 업데이트 경로입니다: a") + QChar(0) + "b");
    // Here the message names only the offending part, not the whole folder.
    row("reserved folder part", "{\"filename\":\"a\",\"filepath\":\"bin/aux\"," + sum + "}",
        "안전하지 않은 업데이트 경로 요소입니다: aux");
    row("dot part", "{\"filename\":\"a\",\"filepath\":\"./bin\"," + sum + "}",
        "안전하지 않은 업데이트 경로 요소입니다: .");
    // The updater keeps its backups under this name, so a manifest must not write there. The name
    // is compared without regard to case and only as the first part of the path, as the rows below
    // show.
    row("backup root", "{\"filename\":\"a\",\"filepath\":\".tarvex-updater-backup\"," + sum + "}",
        "업데이트 내부 작업 경로는 대상으로 사용할 수 없습니다: .tarvex-updater-backup/a");
    row("backup root other case",
        "{\"filename\":\"a\",\"filepath\":\"/.Tarvex-Updater-BACKUP/s\"," + sum + "}",
        "업데이트 내부 작업 경로는 대상으로 사용할 수 없습니다: .Tarvex-Updater-BACKUP/s/a");
    row("the test build's fault plan",
        "{\"filename\":\".Tarvex-Updater-Fault-Plan\"," + sum + "}",
        "업데이트 내부 작업 경로는 대상으로 사용할 수 없습니다: .Tarvex-Updater-Fault-Plan");
    row("backup root deeper is fine",
        "{\"filename\":\"a\",\"filepath\":\"x/.tarvex-updater-backup\"," + sum + "}", "",
        "x/.tarvex-updater-backup");
    row("size string", "{\"filename\":\"a\",\"size\":\"12\"," + sum + "}", "", "", 12);
    // 0 is a real size and stays apart from the -1 of an unknown one.
    row("size number", "{\"filename\":\"a\",\"size\":0," + sum + "}", "", "", 0);
    // null is treated like a missing size, while text that is no number is an error.
    row("size null", "{\"filename\":\"a\",\"size\":null," + sum + "}", "", "", -1);
    // jsonToInt64() accepts negative numbers, so the refusal comes from parseEntry() itself.
    row("size negative", "{\"filename\":\"a\",\"size\":-5," + sum + "}",
        "유효하지 않은 파일 크기입니다: a");
    row("size fraction", "{\"filename\":\"a\",\"size\":1.5," + sum + "}",
        "유효하지 않은 파일 크기입니다: a");
    row("size text", "{\"filename\":\"a\",\"size\":\"many\"," + sum + "}",
        "유효하지 않은 파일 크기입니다: a");
    row("run string 1", "{\"filename\":\"a\",\"run\":\"1\",\"runwait\":true," + sum + "}", "", "", -1,
        true, true);
    row("run TRUE with blanks", "{\"filename\":\"a\",\"run\":\" TRUE \"," + sum + "}", "", "", -1, true);
    // Two rules in one row: the number 1 does not switch run on, and runwait is dropped when run
    // is off.
    row("run number 1", "{\"filename\":\"a\",\"run\":1,\"runwait\":true," + sum + "}", "", "", -1);
    row("run on", "{\"filename\":\"a\",\"run\":\"on\"," + sum + "}", "", "", -1);
    row("runwait without run", "{\"filename\":\"a\",\"runwait\":true," + sum + "}", "", "", -1);
}

void UpdaterManifestTest::entries()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QFETCH(QString, filepath);
    QFETCH(QString, checksum);
    QFETCH(qint64, size);
    QFETCH(bool, run);
    QFETCH(bool, runwait);

    QJsonParseError parse;
    const QJsonObject object = QJsonDocument::fromJson(json, &parse).object();
    QCOMPARE(parse.error, QJsonParseError::NoError);

    ManifestEntry entry;
    // A marker to show that a refused entry leaves the caller's object alone.
    entry.filename = QStringLiteral("untouched");
    QString message;
    const bool ok = updater->parseEntry(object, &entry, &message);
    // Compared before the result, so a failing row shows the text it got. An accepted entry must
    // leave the message empty.
    QCOMPARE(message, error);
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QCOMPARE(entry.filename, QStringLiteral("untouched"));
        return;
    }
    QCOMPARE(entry.filepath, filepath);
    QCOMPARE(entry.checksum, checksum);
    QCOMPARE(entry.size, size);
    QCOMPARE(entry.run, run);
    QCOMPARE(entry.runwait, runwait);
    QCOMPARE(entry.runarg, object.value("runarg").toString());
    // The target is the installation folder, the cleaned folder from the manifest and the name;
    // without a folder the extra slash is left out.
    const QString relative = filepath.isEmpty() ? entry.filename : filepath + "/" + entry.filename;
    QCOMPARE(entry.target, QDir::cleanPath(installation.path() + "/" + relative));
    // Even an entry that was just accepted fails when there is nowhere to store it.
    QVERIFY(!updater->parseEntry(object, nullptr, &message));
}

void UpdaterManifestTest::entryOutsideThroughLink()
{
    QTemporaryDir outside;
    // As text, plugins/evil.so lies inside the installation. Only resolving the link shows that
    // the file would land elsewhere.
    const QString link = installation.filePath("plugins");
    QVERIFY(QFile::link(outside.path(), link));
    const QJsonObject object{{"filename", "evil.so"},
                             {"filepath", "plugins"},
                             {"checksum", "0123456789abcdef0123456789abcdef"}};
    ManifestEntry entry;
    QString message;
    QVERIFY(!updater->parseEntry(object, &entry, &message));
    // The message gives the path as the manifest asked for it, not the place the link leads to.
    QCOMPARE(message, QStringLiteral("설치 디렉터리 밖의 경로는 업데이트할 수 없습니다: %1")
                          .arg(installation.path() + "/plugins/evil.so"));
    // The installation folder is shared by the tests of this class, so the link must not stay in
    // it.
    QFile::remove(link);
}

QTEST_MAIN(UpdaterManifestTest)
#include "tst_updatermanifest.moc"
