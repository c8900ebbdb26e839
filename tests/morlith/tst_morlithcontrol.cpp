// The Morlith site control against the fake server: login, the EUC-KR item
// checks, registration with the upload client's call order, the content
// list, bump-up, category boxes from the category database beside the
// program, and image uploads; replies that cannot be read end in a message.

#include "ContentData.h"
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "LocalCodePage.h"
#include "RecordingClientFixture.h"
#include "SiteControlFixtures.h"
#include "UploadClientHost.h"
#include "kxMorlithControl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Fields = fakehttp::FieldList;
// QTest keeps table values in QVariant, so the reply type must be a known metatype before the data
// functions can use it as a column.
Q_DECLARE_METATYPE(fakehttp::Reply)

namespace {
// The first three paths are routed on the site server, ListPath on the list server and ImagePath
// on the image server.
const QByteArray LoginPath = "/module/member.php";
const QByteArray CheckPath = "/module/item_check.php";
const QByteArray WritePath = "/module/contents_write.php";
const QByteArray ListPath = "/module/tab8_1.php";
const QByteArray ImagePath = "/editor/insert_imageNew.php";
// Plus, ampersand, percent, equals and Hangul all change meaning or break when a form value is
// escaped badly, so a missed or doubled encoding shows up in the decoded field.
const QString Body = QStringLiteral("<p>C++ & 50%2 = 본문</p>");

// The part of the login form that does not depend on the user. The id fields and then the password
// are appended to it, and the comparison covers the order of fields as well as their values.
Fields loginStart()
{
    return Fields{{"os_name", "Windows"}, {"os_ver", "10"},        {"bw_name", "IE"},
                  {"bw_ver", "11.0"},     {"device_model", ""},    {"device_vendor", ""},
                  {"type", "login"},      {"userid_save", "1"},    {"ctype", "vy"}};
}

// A reply that never comes. Tests that use it first cut the transfer timeout to 300 ms, so the
// request ends by timing out instead of waiting for the 30000 ms that init() sets.
fakehttp::Reply stall()
{
    fakehttp::Reply reply;
    reply.neverAnswer = true;
    return reply;
}

// A call of the recording client: method and arguments.
QString callText(const QJsonObject &call)
{
    // A JSON value that is not a string turns into empty text here, so the expected
    // "UpLoadInfo(3)" also shows that the argument was logged as a string.
    QStringList arguments;
    for (const QJsonValue &value : call.value("arguments").toArray())
        arguments << value.toString();
    return call.value("method").toString() + QLatin1Char('(') + arguments.join(',') + QLatin1Char(')');
}
} // namespace

class MorlithControlTest : public QObject {
    Q_OBJECT
private:
    fakehttp::Server site;
    fakehttp::Server list;
    fakehttp::Server image;
    QTemporaryDir dir;
    RecordingClientFixture clients;

    std::unique_ptr<kxMorlithControl> newControl(bool withClient = true)
    {
        // Without a client the store points at an ini file that no test writes, so the control
        // finds no upload client class. The default uses the store in which initTestCase()
        // registered the recording client.
        return controlUsing<kxMorlithControl>(
            withClient ? clients.store() : ClientClassStore(dir.filePath(QStringLiteral("none.ini"))));
    }
    QString file(const QString &relativePath, const QByteArray &content)
    {
        return writeItemFile(dir.filePath(relativePath), content);
    }
    static QSharedPointer<CONTENT_DATA> item(const QString &path)
    {
        // The two codes come back as B_code and M_code in the expected registration forms. The
        // category name set below is not an adult one, so an item sends no adult_chk unless a test
        // changes the category or sets the adult flag.
        auto content = contentItem(path, typedText(), QStringLiteral("B10"), QStringLiteral("M1010"));
        content->mainCateName = QStringLiteral("영화");
        content->body = Body;
        return content;
    }
    // Asks the fixture again on each call, so QTRY_COMPARE can poll it while the client is still
    // logging.
    QStringList calls() const
    {
        QStringList texts;
        for (const QJsonObject &call : clients.calls())
            texts << callText(call);
        return texts;
    }
    // Writes a small category table beside the test program, where the
    // category database looks for it.
    static void writeCategoryDatabase()
    {
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/site.db");
        // A database left by an earlier run would make CREATE TABLE fail.
        QFile::remove(path);
        {
            // The inner block destroys the query and the connection object before removeDatabase()
            // runs; Qt warns about a connection still in use if either of them is alive at that
            // point.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE site_cate_list (id INTEGER PRIMARY KEY, site TEXT, main_cate TEXT,"
                           " main_cate_code TEXT, sub_cate TEXT, sub_cate_code TEXT)"));
            // The rows are chosen for the lookups. The Tarvex row must be filtered out by site,
            // and rows 1 and 4 share the main category B1, which must appear once in the main box
            // but give two sub categories.
            for (const char *row : {"(1, 'Morlith', '영화', 'B1', '액션', 'M11')",
                                    "(2, 'Tarvex', '영화', 'T1', '액션', 'T11')",
                                    "(3, 'Morlith', '음악', 'B2', '가요', 'M21')",
                                    "(4, 'Morlith', '영화', 'B1', '코미디', 'M12')"})
                QVERIFY(q.exec(QStringLiteral("INSERT INTO site_cate_list VALUES %1").arg(QString::fromUtf8(row))));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }
    static QList<QPair<QString, QString>> items(const QComboBox &combo)
    {
        // Pairs of visible text and stored code in box order, so one comparison checks the names,
        // the codes and the sorting.
        QList<QPair<QString, QString>> found;
        for (int i = 0; i < combo.count(); ++i)
            found.append({combo.itemText(i), combo.itemData(i).toString()});
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid() && clients.isValid());
        // The servers have to be running before their origins are written to the configuration,
        // and the configuration has to be set before a test builds a control.
        QVERIFY(site.start() && list.start() && image.start());
        ImplementationConfig &config = ImplementationConfig::instance();
        config.setValue(QStringLiteral("hosts/morlith"), site.origin());
        config.setValue(QStringLiteral("hosts/morlith_list"), list.origin());
        config.setValue(QStringLiteral("hosts/morlith_image"), image.origin());
        // The recording client is registered under the class id the control itself asks for, so
        // the control starts it as it would start the real one.
        QVERIFY(clients.registerClient(QString::fromLatin1(kxMorlithControl::UploadClientClassId)));
        writeCategoryDatabase();
    }
    void init()
    {
        // QTest calls init() before each test function and also before each data row. Without this
        // clearing, request counts and lastRequest() would still see the traffic of an earlier
        // row.
        for (fakehttp::Server *server : {&site, &list, &image}) {
            server->clearRoutes();
            server->clearRequests();
        }
        // Dropping the log makes calls() start out empty, which the tests for a refused
        // registration rely on.
        QFile::remove(clients.logPath());
        // The timeout is a global setting that several tests lower to 300 ms, so it is put back
        // here and not at the end of those tests, where a failed check would skip it.
        setHttpTransferTimeoutMs(30000);
    }

    void identity()
    {
        auto control = newControl();
        QCOMPARE(control->siteName(), QStringLiteral("Morlith"));
        QCOMPARE(control->siteUrl(), site.origin());
        // qobject_cast finds the interface at run time through the meta-object, which works only
        // if the class declares it to Qt. The result must be the same address as the compile-time
        // conversion gives.
        QObject *object = control.get();
        QCOMPARE(qobject_cast<IKxControl *>(object), static_cast<IKxControl *>(control.get()));
        QVERIFY(control->initUploadControl());
        QVERIFY(!newControl(false)->initUploadControl());
        // Bump-up is supported, without the base's alert.
        dialogsupport::DialogAnswerer answerer(300);
        // If an alert did open, the answerer would press its button and count it, so the zero
        // below shows that no dialog appeared.
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(control->supportsBumpUp());
        QCOMPARE(answerer.answeredCount(), 0);
    }

    void loginWireForm_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<Fields>("idFields");
        // The order of the two id fields depends on the id. Without "@" the empty unity comes
        // before userid; with a site letter userid comes first and unity holds "@" and the letter
        // in capitals.
        QTest::newRow("no @: empty unity first")
            << "판매자+1%" << Fields{{"unity", ""}, {"userid", "판매자+1%"}};
        QTest::newRow("site letter w") << "seller@w" << Fields{{"userid", "seller"}, {"unity", "@W"}};
        QTest::newRow("site letter C in capitals") << "a&b@C" << Fields{{"userid", "a&b"}, {"unity", "@C"}};
        // Only the text between the first and the second "@" picks the site: "a@j@x" gives user
        // "a" and unity "@J", and the "x" is dropped.
        QTest::newRow("second @ ignored") << "a@j@x" << Fields{{"userid", "a"}, {"unity", "@J"}};
    }
    void loginWireForm()
    {
        QFETCH(QString, userId);
        QFETCH(Fields, idFields);
        // Code "10" is a success although it contains a zero. The nickname has outer blanks and an
        // inner run of space, tab, space; it must come back trimmed, with the run reduced to one
        // space.
        site.route("POST", LoginPath, fakehttp::Reply::json("{\"code\":\"10\",\"nickname\":\" 모르 \\t 판매자 \"}"));
        auto control = newControl();
        QString nickname, message = QStringLiteral("untouched");
        QVERIFY(control->login(userId, typedText(), nickname, message));
        QCOMPARE(nickname, QStringLiteral("모르 판매자"));
        // A successful login leaves the caller's message alone, just as a failed one leaves the
        // nickname alone.
        QCOMPARE(message, QStringLiteral("untouched"));
        const Fields expected = loginStart() + idFields + Fields{{"userpw", typedText()}};
        QCOMPARE(site.lastRequest().formFields(), expected);
        QCOMPARE(site.lastRequest().header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
    }

    void unknownSiteLetterSendsNothing()
    {
        auto control = newControl();
        // An unknown letter, two letters and no letter at all after the "@". Each is refused
        // before a request is made, with a message and with the nickname unchanged.
        for (const char *id : {"a@x", "a@wj", "a@"}) {
            QString nickname = QStringLiteral("kept"), message;
            QVERIFY(!control->login(QString::fromLatin1(id), QStringLiteral("pw"), nickname, message));
            QVERIFY(!message.isEmpty());
            QCOMPARE(nickname, QStringLiteral("kept"));
        }
        QCOMPARE(site.requestCount(), 0);
    }

    void loginFailures_data()
    {
        QTest::addColumn<fakehttp::Reply>("reply");
        QTest::addColumn<QString>("message");
        const QString unreadable = unreadableReplyMessage();
        // A readable refusal passes on the site's own msg; the other rows fall back to the general
        // message for unreadable replies.
        QTest::newRow("code 0") << fakehttp::Reply::json("{\"code\":\"0\",\"msg\":\"비밀번호가 틀립니다\"}")
                                << QStringLiteral("비밀번호가 틀립니다");
        // The code must be a JSON string. The number 1 is treated as unreadable and not as a
        // success.
        QTest::newRow("code as number") << fakehttp::Reply::json("{\"code\":1}") << unreadable;
        QTest::newRow("error page") << fakehttp::Reply::text("<html>1</html>", 500) << unreadable;
        QTest::newRow("broken JSON") << fakehttp::Reply::json("{\"code\":\"1\"") << unreadable;
        QTest::newRow("empty") << fakehttp::Reply::json("") << unreadable;
        QTest::newRow("stall") << stall() << unreadable;
    }
    void loginFailures()
    {
        QFETCH(fakehttp::Reply, reply);
        QFETCH(QString, message);
        // Needed for the stall row, which would otherwise hold the test for 30 seconds.
        setHttpTransferTimeoutMs(300);
        site.route("POST", LoginPath, reply);
        QString nickname = QStringLiteral("kept"), text;
        QVERIFY(!newControl()->login(QStringLiteral("seller"), QStringLiteral("pw"), nickname, text));
        QCOMPARE(text, message);
        QCOMPARE(nickname, QStringLiteral("kept"));
    }

    // The checks post a hand-built EUC-KR form and pass only on "true" in
    // exactly that case.
    void itemChecks()
    {
        auto control = newControl();
        // This object passes the check, and so does the bare word true that
        // registersItemWithEveryOption() sends, so the reply need not be JSON.
        site.route("POST", CheckPath, fakehttp::Reply::text("{\"result\":true}"));
        QVERIFY(control->checkBoldItem());
        fakehttp::Request request = site.lastRequest();
        QCOMPARE(request.body, QByteArray("item=bold"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=EUC-KR"));
        QVERIFY(control->checkColorItem());
        QCOMPARE(site.lastRequest().body, QByteArray("item=color"));

        // Routing the same path again replaces the reply given before, which lets one control meet
        // several answers in turn.
        site.route("POST", CheckPath, fakehttp::Reply::text("TRUE"));
        QVERIFY(!control->checkBoldItem());
        // An error page is no grant, whatever words it holds.
        site.route("POST", CheckPath,
                   fakehttp::Reply::text("<html><script>var debug = true;</script>500</html>", 500));
        QVERIFY(!control->checkBoldItem());
        QVERIFY(!control->checkColorItem());
        setHttpTransferTimeoutMs(300);
        site.route("POST", CheckPath, stall());
        QVERIFY(!control->checkColorItem());
    }

    // Every option of the form at once: the typed values and the fields the
    // control percent-encodes itself come back as typed; a listed file that
    // is gone has neither an extension field nor an upload entry; the
    // client gets UpLoadInit, one UpLoadInfo per file index and UpLoadEnd.
    void registersItemWithEveryOption()
    {
        const QByteArray a(1500, 'a'), b(300, 'b');
        const QString folder = QFileInfo(file(QStringLiteral("full/50%3 묶음/a%1.mp4"), a)).absolutePath();
        const QString gone = file(QStringLiteral("full/50%3 묶음/gone.avi"), "g");
        file(QStringLiteral("full/50%3 묶음/sub/b c.txt"), b);
        site.route("POST", CheckPath, fakehttp::Reply::text("true"));
        site.route("POST", WritePath, fakehttp::Reply::json(
            "{\"error\":\"\",\"file_idx\":[3,4,\"7\",2.5],\"userid\":\"seller7\",\"enc_key\":\"k+/=\"}"));

        auto control = newControl();
        auto content = item(folder);
        QCOMPARE(content->files.size(), 3);
        QVERIFY(QFile::remove(gone));
        content->keywords = QStringLiteral("하나 둘  셋");
        content->hasPoster = true;
        content->posterUrl = QStringLiteral("https://p.test/포스터.jpg?a=1&b=%2+c");
        content->relateIdx = QStringLiteral("77");
        content->titleBold = true;
        content->titleColor = QStringLiteral("#ff0000");
        content->mainCateName = QStringLiteral("성인 영화");
        QVERIFY(control->registerContent(content));
        QCOMPARE(content->keywords, QStringLiteral("하나,둘,셋"));

        QStringList entries, extensions;
        for (const auto &f : content->files) {
            if (f->path == gone)
                continue;
            const QByteArray &bytes = f->size == a.size() ? a : b;
            entries << backslashed(folder) + "||" + QString::number(bytes.size()) + "||" + backslashed(f->path)
                           + "||" + testfiles::md5(bytes);
            extensions << QFileInfo(f->path).suffix();
        }
        QCOMPARE(entries.size(), 2);
        Fields expected{{"promptly", "on"},
                        {"pg_mode", "write"},
                        {"rel_keyword", "하나,둘,셋"},
                        {"rel_poster", content->posterUrl},
                        {"relate_idx", "77"},
                        {"reqbbs", ""},
                        {"B_code", "B10"},
                        {"M_code", "M1010"},
                        {"title", typedText()},
                        {"adult_chk", "Y"},
                        {"item_bold", "bold"},
                        {"item_color", "#ff0000"},
                        {"contents", Body},
                        {"file_ext[1]", extensions[0]},
                        {"file_ext[2]", extensions[1]},
                        {"rqdv_upload_list", entries[0]},
                        {"rqdv_upload_list", entries[1]},
                        {"rqdv_files", entries.join("<>")}};
        const QList<fakehttp::Request> requests = site.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].body, QByteArray("item=bold"));
        QCOMPARE(requests[1].body, QByteArray("item=color"));
        QCOMPARE(requests[2].path, WritePath);
        QCOMPARE(requests[2].formFields(), expected);
        // The pre-encoded title is sent once encoded, not twice.
        QVERIFY(requests[2].body.contains("&title=" + QUrl::toPercentEncoding(typedText()) + '&'));

        QTRY_COMPARE(calls().size(), 6);
        QCOMPARE(calls(), (QStringList{"UpLoadInit()", "UpLoadInfo(3)", "UpLoadInfo(4)", "UpLoadInfo(0)",
                                       "UpLoadInfo(0)", "UpLoadEnd(seller7,k+/=)"}));
    }

    // A file item in a folder: the entry's root is that folder; no option,
    // so no check requests and none of the conditional fields.
    void registersPlainFileItem()
    {
        const QByteArray movie(2000, 'm');
        const QString path = file(QStringLiteral("plain/d/a.mp4"), movie);
        site.route("POST", WritePath, fakehttp::Reply::json("{\"error\":\"no\",\"file_idx\":[9],\"userid\":\"u\",\"enc_key\":\"e\"}"));
        auto control = newControl();
        auto content = item(path);
        content->deferPosting = true;
        QVERIFY(control->registerContent(content));

        const QString root = backslashed(QFileInfo(path).absolutePath());
        const QString entry = root + "||2000||" + backslashed(path) + "||" + testfiles::md5(movie);
        QCOMPARE(site.requestCount(), 1);
        QCOMPARE(site.lastRequest().formFields(),
                 (Fields{{"pg_mode", "write"},
                         {"rel_keyword", ""},
                         {"reqbbs", ""},
                         {"B_code", "B10"},
                         {"M_code", "M1010"},
                         {"title", typedText()},
                         {"item_bold", ""},
                         {"item_color", ""},
                         {"contents", Body},
                         {"file_ext[1]", "mp4"},
                         {"rqdv_upload_list", entry},
                         {"rqdv_files", entry}}));
        QTRY_COMPARE(calls(), (QStringList{"UpLoadInit()", "UpLoadInfo(9)", "UpLoadEnd(u,e)"}));

        // The adult flag alone sends the adult check; a refused item check
        // leaves its field empty.
        site.route("POST", CheckPath, fakehttp::Reply::text("false"));
        content->adult = true;
        content->titleBold = true;
        QVERIFY(control->registerContent(content));
        QCOMPARE(site.lastRequest().formValue(QStringLiteral("adult_chk")), QStringLiteral("Y"));
        QVERIFY(site.lastRequest().formFields().contains(qMakePair(QStringLiteral("item_bold"), QString())));
    }

    void refusedRegistrationShowsAMessage_data()
    {
        QTest::addColumn<fakehttp::Reply>("reply");
        QTest::addColumn<QString>("alert");
        const QString unreadable = unreadableReplyMessage();
        // Only the word "error", in whatever case, is a stated refusal, but the key must also be
        // there as a string: a missing key or the number 0 is refused too. The msg is shown if the
        // reply has one.
        QTest::newRow("error in capitals") << fakehttp::Reply::json("{\"error\":\"ERROR\",\"msg\":\"분류를 선택하세요\"}")
                                           << QStringLiteral("분류를 선택하세요");
        QTest::newRow("no error key") << fakehttp::Reply::json("{\"msg\":\"제목 없음\"}") << QStringLiteral("제목 없음");
        QTest::newRow("error as number") << fakehttp::Reply::json("{\"error\":0,\"msg\":\"실패\"}") << QStringLiteral("실패");
        QTest::newRow("no message") << fakehttp::Reply::json("{\"error\":\"error\"}") << unreadable;
        QTest::newRow("error page") << fakehttp::Reply::text("<html>500</html>", 500) << unreadable;
        QTest::newRow("broken JSON") << fakehttp::Reply::json("{\"error\":\"\",") << unreadable;
        QTest::newRow("empty") << fakehttp::Reply::json("") << unreadable;
        QTest::newRow("stall") << stall() << unreadable;
    }
    void refusedRegistrationShowsAMessage()
    {
        QFETCH(fakehttp::Reply, reply);
        QFETCH(QString, alert);
        setHttpTransferTimeoutMs(300);
        site.route("POST", WritePath, reply);
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!newControl()->registerContent(item(file(QStringLiteral("r/x.mp4"), "x"))));
        QCOMPARE(answerer.messages(), QStringList{alert});
        // The client must not be started for an item that the site has not accepted.
        QVERIFY(clients.calls().isEmpty());
    }

    // A path with a separator of the file list is refused before anything
    // is sent (the option checks included), with an alert that names it;
    // the next item goes through.
    void pathsTheFileListCannotCarryAreRefused_data() { addUnlistableItemTable(); }
    void pathsTheFileListCannotCarryAreRefused()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, itemPath);
        QFETCH(QString, namedPath);
        QTemporaryDir items;
        for (const QString &name : files)
            writeItemFile(items.filePath(name), "x");
        site.route("POST", WritePath, fakehttp::Reply::json("{\"error\":\"no\",\"file_idx\":[9],\"userid\":\"u\",\"enc_key\":\"e\"}"));
        site.route("POST", CheckPath, fakehttp::Reply::text("true"));
        auto control = newControl();
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));

        auto refused = item(items.filePath(itemPath));
        refused->titleBold = true;
        QVERIFY(!control->registerContent(refused));
        QCOMPARE(site.requestCount(), 0);
        QCOMPARE(answerer.messages().size(), 1);
        QVERIFY2(answerer.messages().first().contains(items.filePath(namedPath)), qPrintable(answerer.messages().first()));

        QVERIFY(control->registerContent(item(file(QStringLiteral("after/ok.mp4"), "ok"))));
        QCOMPARE(site.requestsTo(WritePath).size(), 1);
        QTRY_COMPARE(calls().size(), 3);
    }

    void noUploadClientNoRegistration()
    {
        // The route would accept the item, so the request count of zero shows that the control
        // looks for the client before it contacts the site.
        site.route("POST", WritePath, fakehttp::Reply::json("{\"error\":\"\"}"));
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!newControl(false)->registerContent(item(file(QStringLiteral("n/x.mp4"), "x"))));
        QCOMPARE(answerer.messages(),
                 QStringList{QStringLiteral("Morlith 업로드 클라이언트가 설치되지 않았습니다. 설치후 다시 실행 해주세요.")});
        QCOMPARE(site.requestCount(), 0);
    }

    void listsContents()
    {
        // The first two states share their beginning, so a prefix match would confuse them. Counts
        // are read only from strings holding a number: "5" gives 5, while the number 5 and the
        // text "x" give 0. The last two items lack several keys.
        list.route("POST", ListPath, fakehttp::Reply::json(QStringLiteral(
            "{\"list\":[{\"idx\":\"11\",\"state\":\"게시중지\",\"title\":\"첫째\",\"code_cate2\":\"M11\",\"d_cnt\":\"5\",\"expiredate\":\"30\"},"
            "{\"idx\":\"12\",\"state\":\"게시중\",\"title\":\"둘째\",\"code_cate2\":\"M12\",\"d_cnt\":5,\"expiredate\":\"x\"},"
            "{\"idx\":\"13\",\"state\":\"심사중\",\"d_cnt\":\"0\"},"
            "{\"idx\":\"14\",\"state\":\"삭제\"}]}").toUtf8()));
        auto control = newControl();
        QStringList seen;
        // Title and sub category go into a single arg() call in the callback, so a percent sign in
        // one of them is not replaced by the other.
        QVERIFY(control->listContents(QStringLiteral("B1 & 영화"), QStringLiteral("M11"), typedText(), 30,
                                      [&seen](QString idx, int state, QString title, QString cate2, int downloads,
                                              int expires) {
                                          seen << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(idx).arg(state).arg(
                                              title, cate2).arg(downloads).arg(expires);
                                      }));
        // States map to 3, 2, 1 and, for one the control does not know, 0. The item in M12 is
        // reported although M11 was asked for, so the control does not filter by sub category.
        QCOMPARE(seen, (QStringList{"11 3 첫째 M11 5 30", "12 2 둘째 M12 0 0", "13 1   0 0", "14 0   0 0"}));
        const Fields form{{"type", "list"},       {"tab2", "1"},        {"tab", "8"},
                          {"search", typedText()}, {"orderby_type", "desc"}, {"orderby", "pos"},
                          {"limit", "30"},        {"cate2", ""},        {"cate1", "B1 & 영화"},
                          {"block_list", ""}};
        QCOMPARE(list.lastRequest().formFields(), form);
        QCOMPARE(site.requestCount(), 0);

        // The sub category is not sent.
        QVERIFY(control->listContents(QStringLiteral("B1 & 영화"), QString(), typedText(), 30, nullptr));
        QCOMPARE(list.lastRequest().formFields(), form);
    }

    void listingWithoutItemsFails_data()
    {
        QTest::addColumn<fakehttp::Reply>("reply");
        // A well-formed reply with nothing in it counts as a failure, the same as one that cannot
        // be read.
        QTest::newRow("empty list") << fakehttp::Reply::json("{\"list\":[]}");
        QTest::newRow("no list") << fakehttp::Reply::json("{\"total\":\"0\"}");
        QTest::newRow("error page") << fakehttp::Reply::text("<html>list</html>", 500);
        // The first item is complete but the array is never closed. The callback must not run even
        // for that item, so nothing is reported before the whole reply has been parsed.
        QTest::newRow("broken JSON") << fakehttp::Reply::json("{\"list\":[{\"idx\":\"1\"}");
        QTest::newRow("stall") << stall();
    }
    void listingWithoutItemsFails()
    {
        QFETCH(fakehttp::Reply, reply);
        setHttpTransferTimeoutMs(300);
        list.route("POST", ListPath, reply);
        int called = 0;
        QVERIFY(!newControl()->listContents(QString(), QString(), QString(), 7,
                                            [&called](QString, int, QString, QString, int, int) { ++called; }));
        QCOMPARE(called, 0);
    }

    void bumpUp_data()
    {
        QTest::addColumn<fakehttp::Reply>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        const QString unreadable = unreadableReplyMessage();
        // Capitals are accepted here, unlike in the item checks, where "TRUE" is a refusal.
        QTest::newRow("TRUE") << fakehttp::Reply::text("TRUE") << true << QStringLiteral("처리 완료");
        QTest::newRow("site's own text in the local code page")
            << fakehttp::Reply::text(codepage::toLocal8Bit(QStringLiteral("오늘은 이미 올렸습니다")), 200, "text/plain")
            << false << QStringLiteral("오늘은 이미 올렸습니다");
        QTest::newRow("error page that says true")
            << fakehttp::Reply::text("<html><script>var ok = true;</script></html>", 500) << false << unreadable;
        QTest::newRow("empty") << fakehttp::Reply::text("") << false << unreadable;
        QTest::newRow("stall") << stall() << false << unreadable;
    }
    void bumpUp()
    {
        QFETCH(fakehttp::Reply, reply);
        QFETCH(bool, done);
        QFETCH(QString, message);
        setHttpTransferTimeoutMs(300);
        list.route("POST", ListPath, reply);
        // The starting text must be replaced in every row, so the caller gets a message on success
        // as well as on failure.
        QString text = QStringLiteral("before");
        QCOMPARE(newControl()->bumpUp(QStringLiteral("42&x=1"), text), done);
        QCOMPARE(text, message);
        // Bump-up goes to the list server under the list path, with type "up" and a fixed limit of
        // 7. The id contains "&x=1", which would arrive as an extra field x if it were not
        // escaped.
        QCOMPARE(list.lastRequest().formFields(),
                 (Fields{{"type", "up"}, {"cate1", ""}, {"cate2", ""}, {"limit", "7"}, {"orderby", "pos"},
                         {"orderby_type", "desc"}, {"idx[]", "42&x=1"}}));
    }

    void fillsCategoryBoxes()
    {
        auto control = newControl();
        QComboBox combo;
        // This leftover entry must vanish, which shows that filling a box replaces its contents.
        combo.addItem(QStringLiteral("old"));
        control->fillMainCategories(&combo);
        QCOMPARE(items(combo), (QList<QPair<QString, QString>>{{"영화", "B1"}, {"음악", "B2"}}));
        // Sub categories are looked up by the name of the main category and not by its code. A
        // name without rows, as in the next call, leaves the box empty.
        control->fillSubCategories(&combo, QStringLiteral("영화"));
        QCOMPARE(items(combo), (QList<QPair<QString, QString>>{{"액션", "M11"}, {"코미디", "M12"}}));
        control->fillSubCategories(&combo, QStringLiteral("기타"));
        QCOMPARE(combo.count(), 0);
        // A null box must be tolerated; the test passes if the call returns.
        control->fillMainCategories(nullptr);
    }

    // Three parts in order; the file part carries the whole path with "\"
    // as separator, escaped so that the site reads it whole.
    void uploadsImage()
    {
        // The reply has three parts separated by "^": address, file name and a group split by "x".
        // In "1x2x640x480" the third and fourth pieces are width and height. The text arrives in
        // the local code page and wrapped in HTML, which must not end up in the address.
        const QByteArray reply = codepage::toLocal8Bit(
            QStringLiteral("<html><body><p>https://img.test/사진.jpg?x=1&amp;y=2^사진.jpg^1x2x640x480</p></body></html>"));
        image.route("POST", ImagePath, fakehttp::Reply::text(reply, 200, "text/html"));
        // The suffix is in capitals and spelled JPEG, yet the form must name the type images/jpg.
        // The quotation marks in the name test the escaping of the file name parameter.
        const QString path = file(QStringLiteral("img/사진 \"1\".JPEG"), tinyPng());
        const QString element = newControl()->uploadImage(path);
        QCOMPARE(element, QStringLiteral("<img width=\"640\" height=\"480\" src=\"https://img.test/사진.jpg?x=1&amp;y=2\">"));

        const fakehttp::Request request = image.lastRequest();
        QVERIFY(!request.hasHeader("Referer"));
        const QList<fakehttp::MultipartPart> parts = request.multipartParts();
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].name, QByteArray("image_type"));
        QCOMPARE(parts[0].body, QByteArray("images/jpg"));
        QCOMPARE(parts[1].name, QByteArray("act"));
        QCOMPARE(parts[1].body, QByteArray("ok"));
        QCOMPARE(parts[2].name, QByteArray("AttachFile"));
        QCOMPARE(parts[2].headers.first(), qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        QCOMPARE(QString::fromUtf8(parts[2].fileName), backslashed(path));
        QCOMPARE(parts[2].body, tinyPng());
        // An upload must touch the image host only.
        QCOMPARE(site.requestCount() + list.requestCount(), 0);
    }

    void imageTypeFollowsTheSuffix()
    {
        // The shortest usable reply: an address, a name and a size of 1 by 1. The files hold only
        // a few bytes that are no real picture, so the type can come only from the suffix.
        image.route("POST", ImagePath, fakehttp::Reply::text("https://i.test/a^a^1x2x1x1"));
        auto control = newControl();
        QVERIFY(!control->uploadImage(file(QStringLiteral("img/a.bmp"), "BM")).isEmpty());
        // A suffix without a known type is still uploaded, with an empty image_type part in first
        // place.
        QCOMPARE(image.lastRequest().multipartParts().first().body, QByteArray());
        QVERIFY(!control->uploadImage(file(QStringLiteral("img/a.gif"), "GIF")).isEmpty());
        QCOMPARE(image.lastRequest().multipartParts().first().body, QByteArray("images/gif"));
    }

    void imageUploadFailures_data()
    {
        QTest::addColumn<fakehttp::Reply>("reply");
        QTest::newRow("two parts") << fakehttp::Reply::text("https://i.test/a.jpg^a.jpg");
        // Here the last group has three pieces where four are needed, so 640 and 480 are not in
        // the places where width and height are read.
        QTest::newRow("three pieces") << fakehttp::Reply::text("https://i.test/a.jpg^a.jpg^1x640x480");
        // The group is split at each "x", so its third piece is markup instead of a number. The
        // size must be checked as a number before it goes into the element.
        QTest::newRow("width no number") << fakehttp::Reply::text("https://i.test/a.jpg^a^1x2x\"><script>x</script>x480");
        QTest::newRow("error page") << fakehttp::Reply::text("<html><h1>500</h1></html>", 500);
        QTest::newRow("stall") << stall();
    }
    void imageUploadFailures()
    {
        QFETCH(fakehttp::Reply, reply);
        setHttpTransferTimeoutMs(300);
        image.route("POST", ImagePath, reply);
        // Failure is reported only by the empty result, which a caller can tell from a real
        // element.
        QCOMPARE(newControl()->uploadImage(file(QStringLiteral("img/a.jpg"), "jpg")), QString());
    }

    void missingImageSendsNothing()
    {
        // The file is never written, and the control must notice this before it opens a request.
        QCOMPARE(newControl()->uploadImage(dir.filePath(QStringLiteral("img/absent.jpg"))), QString());
        QCOMPARE(image.requestCount(), 0);
    }
};

// QTEST_MAIN sets up the application object that the combo box and the dialogs need. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(MorlithControlTest)
#include "tst_morlithcontrol.moc"
