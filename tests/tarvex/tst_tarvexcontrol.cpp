// The Tarvex site control against the fake server: the exact wire form of
// login, registration and image upload, and the hand-over to the recording
// upload client.

#include "ClientClassStore.h"
#include "ContentData.h"
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "PromptCloseServer.h"
#include "SiteControlFixtures.h"
#include "TestFiles.h"
#include "UploadClientHost.h"
#include "kxwTarvexControl.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using Fields = fakehttp::FieldList;

namespace {
// The three paths the tests install routes for; they have to match what the control requests under
// the configured host.
const QByteArray LoginPath = "/www/SellerApi/user_login/";
const QByteArray RegisterPath = "/www/SellerUpload/upload_action";
const QByteArray ImagePath = "/html/upload/file_uploader_html5_seller.php";
// Texts as a user types them: "%" before two hex digits, "+", "&", "=", "#".
const QString Title = QStringLiteral("할인 50%41 + 보너스 #1");
const QString Body = QStringLiteral("<p>C++ & 50%25 off = 본문; 100%EB</p>");
// A successful registration reply. Its four values, userid, userpw, cate1 and bbs_idx, come back
// in this order as the arguments of UpLoad. The number is a JSON string here;
// registersEmptyFolderAndFileItems sends it as a plain number.
const QByteArray Registered =
    "{\"status\":\"200\",\"userid\":\"seller7\",\"userpw\":\"ticket-x\",\"cate1\":\"C10\",\"bbs_idx\":\"4711\"}";

using testfiles::md5;
} // namespace

// A test installs canned replies on the server, calls the control and compares the recorded
// request with the exact wire form. What the control hands to its upload client is checked
// separately: the recording client is another process that logs its calls to a file, and the tests
// wait for that log with QTRY_COMPARE. The server runs in the test's own thread and answers while
// the control waits for its reply.
class TarvexControlTest : public QObject {
    Q_OBJECT
private:
    // One server and one origin for the whole class; init() clears its routes and requests, so
    // request counts start at 0 in each test.
    fakehttp::Server server;
    QTemporaryDir dir;
    // The client store that newControl() hands to the control. init() registers the recording
    // client in it with the log of the current test.
    QString storePath;
    QString callLog;

    // Creates missing folders, replaces an existing file and returns the full path. A failure ends
    // the whole run through qFatal, because QVERIFY cannot be used in a function that returns a
    // value.
    QString write(const QString &relativePath, const QByteArray &content)
    {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A control whose upload client is the recording client.
    std::unique_ptr<kxwTarvexControl> newControl(bool withClient = true)
    {
        auto control = std::make_unique<kxwTarvexControl>();
        // empty-store.ini is never written, so without a client the store has no entry to find.
        control->uploadControl()->setClassStore(
            ClientClassStore(withClient ? storePath : dir.filePath(QStringLiteral("empty-store.ini"))));
        return control;
    }
    // Reads one JSON object per line. A log that does not exist yet counts as no calls, so
    // QTRY_COMPARE can poll this before the client has started.
    QList<QJsonObject> recordedCalls() const
    {
        QList<QJsonObject> calls;
        QFile log(callLog);
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    calls << QJsonDocument::fromJson(line).object();
        }
        return calls;
    }
    static QSharedPointer<CONTENT_DATA> item(const QString &path)
    {
        auto content = QSharedPointer<CONTENT_DATA>::create();
        content->path = path;
        // Needs the path set before it, and fills the file records that size, price and file list
        // are made from. Files have to be on disk by now; later ones would be missed.
        content->scanFiles();
        content->title = Title;
        content->mainCateCode = QStringLiteral("C10");
        content->subCateCode = QStringLiteral("C1010");
        content->body = Body;
        return content;
    }
    // The expected form in wire order. It is a list and not a map because code_title occurs twice
    // and the order is compared too. The function turns filePath into backslashes itself, while
    // fileList must arrive finished.
    static Fields registrationFields(const QString &cashBase, qint64 size, const QString &cash,
                                     const QString &filePath, const QString &fileList,
                                     const QString &fileName, bool adult)
    {
        return Fields{{"saveFirstImg", ""},
                      {"filetype", ""},
                      {"cateMain", "C10"},
                      {"cateSub", "C1010"},
                      {"link_idx", ""},
                      {"code_title", ""},
                      {"movie_json_string", ""},
                      {"rank_up_cash", "300"},
                      {"cash_base", cashBase},
                      {"cash", cash},
                      {"novelType", "0"},
                      {"novelChapter", "1"},
                      {"size", QString::number(size)},
                      {"code_title", ""},
                      {"option_title", ""},
                      {"filepath", backslashed(filePath)},
                      {"nfile_files", fileList},
                      {"filename", fileName},
                      {"uploadTitle", Title},
                      {"is_adult", adult ? "on" : ""},
                      {"upLoadNovelContents", ""},
                      {"upLoadFileContents", Body}};
    }
    // Logs in with a reply that carries a cash base and a session cookie; both belong to what
    // later registrations send. A QVERIFY that fails here leaves this helper, not the calling
    // test.
    void login(kxwTarvexControl &control, const QByteArray &cashBase = "700")
    {
        server.route("POST", LoginPath,
                     fakehttp::Reply::json("{\"status\":\"200\",\"nickname\":\"n\",\"cash_base\":\"" + cashBase + "\"}")
                         .header("Set-Cookie", "sid=s3cr3t; Path=/; HttpOnly"));
        QString nickname, message;
        QVERIFY(control.login(QStringLiteral("seller@example.com"), QStringLiteral("pw"), nickname, message));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(server.start());
        // The port is known once the server runs. The setting holds for all tests; one that points
        // it elsewhere has to put it back.
        ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
        storePath = dir.filePath(QStringLiteral("clients.ini"));
    }
    // A log of its own per test: a client of an earlier test may still be
    // finishing its calls.
    void init()
    {
        server.clearRoutes();
        server.clearRequests();
        // init() also runs before each data row, so the number rises per row and not per function.
        static int run = 0;
        callLog = dir.filePath(QStringLiteral("calls-%1.log").arg(++run));
        // Stores the client's program together with the log path as its argument. This has to
        // happen before a test builds its control, which takes its client from the store.
        QVERIFY(ClientClassStore(storePath).registerClient(
            QString::fromLatin1(kxwTarvexControl::UploadClientClassId),
            QStringLiteral(TOOLS_DIR "/recording-upload-client"), {QStringLiteral("--log"), callLog}));
    }

    void identity()
    {
        auto control = newControl();
        QCOMPARE(control->siteName(), QStringLiteral("Tarvex"));
        QCOMPARE(control->siteUrl(), server.origin());
        QObject *object = control.get();
        // The cast succeeds when the class declares the interface to Qt's meta-object system, and
        // it must lead to the same object as the static conversion.
        QCOMPARE(qobject_cast<IKxControl *>(object), static_cast<IKxControl *>(control.get()));
        QVERIFY(control->initUploadControl());
        QVERIFY(newControl(false)->initUploadControl() == false);
    }

    void loginWireForm()
    {
        // The nickname comes with outer blanks and a line break. The expected "데모 판매자" has runs of
        // white space reduced to one blank and the ends trimmed.
        server.route("POST", LoginPath,
                     fakehttp::Reply::json("{\"status\":\"200\",\"nickname\":\"  데모 \\n  판매자 \"}"));
        kxwTarvexControl control;
        QString nickname, message = QStringLiteral("untouched");
        // Holds text that looks already encoded (%20, %41), the form separators & and =, a "+" and
        // a lone "%". Encoding too little or decoding twice would change it.
        const QString password = QStringLiteral("pass%20word&pw%41=+ %1#;%");
        QVERIFY(control.login(QStringLiteral("me+1%41@example.com"), password, nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));
        // A successful login leaves the caller's message alone.
        QCOMPARE(message, QStringLiteral("untouched"));

        const fakehttp::Request request = server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, LoginPath);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        QCOMPARE(request.formFields(),
                 (Fields{{"method", "login"}, {"user_email", "me+1%41@example.com"}, {"user_pass", password}}));
    }

    void loginFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("message text") << QByteArray("{\"status\":\"401\",\"message\":\"비밀번호 오류\"}")
                                      << QStringLiteral("비밀번호 오류");
        // Entries of an array are appended to what the caller's string holds, each with a line
        // break: "before:" becomes "before:하나\n둘\n". The plain text in the row above replaces the
        // string instead.
        QTest::newRow("message array") << QByteArray("{\"status\":\"500\",\"message\":[\"하나\",\"둘\"]}")
                                       << QStringLiteral("before:하나\n둘\n");
        // Without a message of the site's own, the message says that the
        // answer could not be read.
        QTest::newRow("status as number") << QByteArray("{\"status\":200,\"nickname\":\"x\"}")
                                          << unreadableReplyMessage();
        // Success takes the string "200"; a missing status is as much a failure as the number 200
        // in the row above.
        QTest::newRow("no status") << QByteArray("{\"nickname\":\"x\"}") << unreadableReplyMessage();
        QTest::newRow("error page") << QByteArray("<html>502 Bad Gateway</html>") << unreadableReplyMessage();
        QTest::newRow("broken JSON") << QByteArray("{\"status\":\"401\",\"message\":\"x") << unreadableReplyMessage();
        QTest::newRow("empty body") << QByteArray() << unreadableReplyMessage();
        QTest::newRow("empty message") << QByteArray("{\"status\":\"401\",\"message\":\"\"}") << unreadableReplyMessage();
    }
    // A failed login returns the message and keeps the earlier login's
    // values, which the next registration still sends.
    void loginFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        auto control = newControl();
        // The earlier login whose cash base of 700 has to survive the failed one.
        login(*control, "700");
        server.route("POST", LoginPath, fakehttp::Reply::json(reply));
        // Both start with a text of their own, so the checks can tell untouched, replaced and
        // extended apart.
        QString nickname = QStringLiteral("kept"), text = QStringLiteral("before:");
        QVERIFY(!control->login(QStringLiteral("other"), QStringLiteral("x"), nickname, text));
        QCOMPARE(text, message);
        QCOMPARE(nickname, QStringLiteral("kept"));

        server.route("POST", RegisterPath, fakehttp::Reply::json(Registered));
        QVERIFY(control->registerContent(item(write(QStringLiteral("lf/one.mp4"), "1"))));
        QCOMPARE(server.requestsTo(RegisterPath).last().formValue(QStringLiteral("cash_base")),
                 QStringLiteral("700"));
    }

    // A login reply without end is broken off at the bound and shown as
    // unreadable; a watchdog ends the wait where nothing would.
    void endlessLoginReplyIsUnreadable()
    {
        auto control = newControl();
        // Lowered so that the bound is reached at once: at 4 MiB per second, 65536 bytes arrive in
        // about 16 ms, far ahead of the watchdog's 3000 ms.
        ImplementationConfig::instance().setValue(QStringLiteral("network/max_reply_bytes"), QStringLiteral("65536"));
        // The reply carries a message of its own, but a reply that was broken off must not be
        // used, so "site text" may not show up in the result.
        fakehttp::Reply endless = fakehttp::Reply::json("{\"status\":\"500\",\"message\":\"site text\"}");
        endless.endlessBody = true;
        endless.chunked = true;
        endless.bytesPerSecond = 4 * 1024 * 1024;
        server.route("POST", LoginPath, endless);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Aborting the running replies lets login() return, so the test fails with a result and
        // does not hang.
        QObject::connect(&watchdog, &QTimer::timeout, [&control] {
            for (QNetworkReply *reply : control->networkManager()->findChildren<QNetworkReply *>())
                reply->abort();
        });
        watchdog.start(3000);

        QString nickname, message;
        // Has to be set before the call. It also demands the warning: the test fails if the
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken off: longer than 65536 bytes"));
        const bool loggedIn = control->login(QStringLiteral("seller"), QStringLiteral("pw"), nickname, message);
        // A single-shot timer is inactive once it has fired, so a timer still active means that
        // the bound ended the reply.
        const bool stoppedByWatchdog = !watchdog.isActive();
        // Put back before the first check, because a failing QVERIFY leaves the function and the
        // low bound would stay for the later tests.
        ImplementationConfig::instance().setValue(QStringLiteral("network/max_reply_bytes"),
                                                  QString::number(ImplementationConfig::DefaultMaxReplyBytes));
        QVERIFY(!loggedIn);
        QVERIFY(!stoppedByWatchdog);
        QCOMPARE(message, unreadableReplyMessage());
    }

    // A folder item: the 22 fields in order, the folder entry followed by
    // one entry per file, the login cookie, and UpLoad with the reply's values.
    void registersFolderItem()
    {
        const QByteArray a(1500, 'a'), b(300, 'b');
        // The names contain %41, %2B, %1 and %20. They must reach the site as they stand, neither
        // decoded nor taken for a placeholder of QString::arg.
        const QString folder = QFileInfo(write(QStringLiteral("할인 50%41 set/a%2B%1.mp4"), a)).absolutePath();
        write(QStringLiteral("할인 50%41 set/sub/b c%20d.txt"), b);
        server.route("POST", RegisterPath, fakehttp::Reply::json(Registered));

        auto control = newControl();
        QVERIFY(control->initUploadControl());
        login(*control, "700");
        // Scans the folder, so both files have to be written before this line.
        auto content = item(folder);
        content->adult = true;
        QVERIFY(control->registerContent(content));

        const QString root = backslashed(folder);
        // Entries are joined by "<>" and their parts by "||". The folder entry has -1 in place of
        // parent, size and hash; a file entry reads folder, size, full path, MD5. The file in the
        // subfolder comes before the one at the top, yet its first part is still the item's root
        // folder.
        const QString list = QStringList{
            "-1||-1||" + root + "||-1",
            root + "||300||" + root + "\\sub\\b c%20d.txt||" + md5(b),
            root + "||1500||" + root + "\\a%2B%1.mp4||" + md5(a),
        }.join("<>");
        const fakehttp::Request request = server.requestsTo(RegisterPath).last();
        // 1800 is the sum of 1500 and 300 bytes, and "700" is the cash base from the login.
        QCOMPARE(request.formFields(),
                 registrationFields("700", 1800, "10", folder, list, "할인 50%41 set", true));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        // The cookie set by the login reply has to come back with the registration; both requests
        // share the control's cookies.
        QVERIFY(request.cookies().contains(qMakePair(QByteArray("sid"), QByteArray("s3cr3t"))));

        // The client writes its log in a process of its own, so the call may appear a moment after
        // registerContent has returned.
        QTRY_COMPARE(recordedCalls().size(), 1);
        const QList<QJsonObject> calls = recordedCalls();
        QCOMPARE(calls.first().value("method").toString(), QStringLiteral("UpLoad"));
        QCOMPARE(calls.first().value("arguments").toArray(),
                 (QJsonArray{"seller7", "ticket-x", "C10", "4711"}));
    }

    void registersEmptyFolderAndFileItems()
    {
        auto control = newControl();
        // A cash base of "0" is a value like others and must be sent as "0", not dropped as if it
        // were missing.
        login(*control, "0");
        server.route("POST", RegisterPath,
                     fakehttp::Reply::json("{\"status\":\"200\",\"userid\":\"u\",\"userpw\":\"p\",\"cate1\":\"c\",\"bbs_idx\":4711}"));

        const QString empty = dir.filePath(QStringLiteral("empty folder"));
        // An empty folder can still be registered: the list is the folder entry alone, the size is
        // 0 and the price stays 10.
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(control->registerContent(item(empty)));
        QCOMPARE(server.requestsTo(RegisterPath).last().formFields(),
                 registrationFields("0", 0, "10", empty, "-1||-1||" + backslashed(empty) + "||-1",
                                    "empty folder", false));

        // A single file: one entry whose size is the item's total size.
        const QByteArray movie(3000, 'm');
        const QString file = write(QStringLiteral("v/100%EB 50%41.mp4"), movie);
        QVERIFY(control->registerContent(item(file)));
        // A single file has no folder entry, and its first part is -1 where a file inside a folder
        // item names the root.
        QCOMPARE(server.requestsTo(RegisterPath).last().formFields(),
                 registrationFields("0", 3000, "10", file,
                                    "-1||3000||" + backslashed(file) + "||" + md5(movie), "100%EB 50%41.mp4", false));

        // A numeric board number reaches the client as an empty value.
        QTRY_COMPARE(recordedCalls().size(), 2);
        const QList<QJsonObject> calls = recordedCalls();
        QCOMPARE(calls.last().value("arguments").toArray(), (QJsonArray{"u", "p", "c", ""}));
    }

    // The price on the wire follows the total of the file records.
    void priceFollowsTheFileRecords()
    {
        auto control = newControl();
        server.route("POST", RegisterPath, fakehttp::Reply::json(Registered));
        auto content = item(write(QStringLiteral("p/big.mp4"), "x"));
        // Changes the record alone; the file on disk keeps its one byte. The size sent, 151608520,
        // and the price of 20 instead of 10 therefore come from the record and not from a new look
        // at the file.
        content->files.first()->size = qint64(145) * 1045576;
        QVERIFY(control->registerContent(content));
        const fakehttp::Request request = server.requestsTo(RegisterPath).last();
        QCOMPARE(request.formValue(QStringLiteral("size")), QString::number(qint64(145) * 1045576));
        QCOMPARE(request.formValue(QStringLiteral("cash")), QStringLiteral("20"));
    }

    void refusedRegistrationShowsTheSiteMessage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("alert");
        // Each entry ends with a line break, the last one too, so the alert text does as well.
        QTest::newRow("message array") << QByteArray("{\"status\":\"400\",\"message\":[\"제목 없음\",\"분류 없음\"]}")
                                       << QStringLiteral("제목 없음\n분류 없음\n");
        QTest::newRow("message text") << QByteArray("{\"status\":\"201\",\"message\":\"중복\"}") << QStringLiteral("중복");
        QTest::newRow("empty reply") << QByteArray() << unreadableReplyMessage();
        QTest::newRow("error page") << QByteArray("<html><body>500</body></html>") << unreadableReplyMessage();
        // The status already reads "200", but the object is not closed. A reply that does not
        // parse counts as unreadable, whatever its beginning says.
        QTest::newRow("broken JSON") << QByteArray("{\"status\":\"200\",") << unreadableReplyMessage();
        QTest::newRow("refused without message") << QByteArray("{\"status\":\"400\"}") << unreadableReplyMessage();
    }
    void refusedRegistrationShowsTheSiteMessage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, alert);
        auto control = newControl();
        server.route("POST", RegisterPath, fakehttp::Reply::json(reply));
        dialogsupport::DialogAnswerer answerer;
        // Queued before the call, because the alert is modal and registerContent does not return
        // until it is answered.
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!control->registerContent(item(write(QStringLiteral("r/x.mp4"), "x"))));
        QCOMPARE(answerer.messages(), QStringList{alert});
        QVERIFY(answerer.errors().isEmpty());
        // Calls reach the client in order: a marker after the refusal is
        // the first and only call it gets.
        control->uploadItem(QStringLiteral("u"), QStringLiteral("p"), QString(), QStringLiteral("marker"));
        QTRY_COMPARE(recordedCalls().size(), 1);
        // The fourth argument is the item number. If the refused item had been handed over, its
        // call would stand first in the log.
        QCOMPARE(recordedCalls().first().value("arguments").toArray().at(3).toString(), QStringLiteral("marker"));
    }

    // A path with a separator of the file list would let the site read
    // entries the user never chose: the item is refused before anything is
    // sent, the alert names the file, and the next item goes through.
    void pathsTheFileListCannotCarryAreRefused_data() { addUnlistableItemTable(); }
    void pathsTheFileListCannotCarryAreRefused()
    {
        // files are created below a fresh folder, itemPath is what gets registered, and namedPath
        // is the file the alert has to name. The last two can differ, since an item may be a
        // folder with the odd name inside it.
        QFETCH(QStringList, files);
        QFETCH(QString, itemPath);
        QFETCH(QString, namedPath);
        // A folder of its own for each row, so that the names of one row cannot end up in the item
        // of another.
        QTemporaryDir items;
        for (const QString &file : files)
            writeItemFile(items.filePath(file), "x");
        auto control = newControl();
        server.route("POST", RegisterPath, fakehttp::Reply::json(Registered));
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));

        QVERIFY(!control->registerContent(item(items.filePath(itemPath))));
        // No login runs in this test, so 0 means that the refusal came before anything went out.
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(answerer.messages().size(), 1);
        QVERIFY2(answerer.messages().first().contains(items.filePath(namedPath)), qPrintable(answerer.messages().first()));

        // A refusal must not leave the control in a state that blocks the next item. One request
        // and one client call show that the good item alone went through.
        QVERIFY(control->registerContent(item(write(QStringLiteral("after/ok.mp4"), "ok"))));
        QCOMPARE(server.requestsTo(RegisterPath).size(), 1);
        QTRY_COMPARE(recordedCalls().size(), 1);
    }

    // Without an upload client nothing is registered on the site.
    void noUploadClientNoRegistration()
    {
        auto control = newControl(false);
        // The site would accept the item, so the missing request below shows that the control
        // looks for its client before it posts.
        server.route("POST", RegisterPath, fakehttp::Reply::json(Registered));
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!control->registerContent(item(write(QStringLiteral("n/x.mp4"), "x"))));
        QCOMPARE(answerer.messages(),
                 QStringList{QStringLiteral("Tarvex 업로드 클라이언트가 설치되지 않았습니다. 설치후 다시 실행 해주세요.")});
        QCOMPARE(server.requestsTo(RegisterPath).size(), 0);
    }

    void uploadItemCallsTheClient()
    {
        auto control = newControl();
        QVERIFY(control->initUploadControl());
        control->uploadItem(QStringLiteral("u1"), QStringLiteral("p1"), QString(), QStringLiteral("item-9"));
        QTRY_COMPARE(recordedCalls().size(), 1);
        const QList<QJsonObject> calls = recordedCalls();
        // The empty third argument keeps its place; without it the item number would move up to
        // third position.
        QCOMPARE(calls.first().value("arguments").toArray(), (QJsonArray{"u1", "p1", "", "item-9"}));
    }

    // The upload handler's way: a control of its own, one call per item,
    // and the program ends at once. Every item still reaches the client.
    void handlerItemsReachTheClientAfterTheControlIsGone()
    {
        {
            // Both calls are made just before the block ends and the control is destroyed;
            // delivery must not depend on the control living on.
            auto control = newControl();
            QVERIFY(control->initUploadControl());
            control->uploadItem(QStringLiteral("u1"), QStringLiteral("p%41"), QString(), QStringLiteral("item-1"));
            control->uploadItem(QStringLiteral("u1"), QStringLiteral("p%41"), QString(), QStringLiteral("item-2"));
        }
        QTRY_COMPARE(recordedCalls().size(), 2);
        // The order of the calls is kept, and "p%41" arrives undecoded.
        QCOMPARE(recordedCalls()[0].value("arguments").toArray(), (QJsonArray{"u1", "p%41", "", "item-1"}));
        QCOMPARE(recordedCalls()[1].value("arguments").toArray(), (QJsonArray{"u1", "p%41", "", "item-2"}));
    }

    // The image goes as the raw body with its headers; the fragment comes
    // back escaped; every call takes at least 100 ms.
    void uploadsImage()
    {
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        const QString image = write(QStringLiteral("img/사진 1.png"), png);
        server.route("POST", ImagePath,
                     fakehttp::Reply::json("{\"status\":\"200\",\"image_url\":\"https://img.example/a.png?x=1&y=2\",\"file_name\":\"사진 \\\"1\\\".png\"}"));
        auto control = newControl();
        QElapsedTimer timer;
        timer.start();
        const QString fragment = control->uploadImage(image);
        QVERIFY(timer.elapsed() >= 100);
        // The title is the file name from the reply, not the local one. Quotes become &quot; and
        // the "&" of the address becomes &amp;, so that neither breaks the attribute it stands in.
        const QString expectedFragment = QString::fromUtf8(
            "<div style=\"padding:5px;\"><img width=\"100%\" title=\"사진 &quot;1&quot;.png\" src=\"https://img.example/a.png?x=1&amp;y=2\"></div>");
        QCOMPARE(fragment, expectedFragment);

        const fakehttp::Request request = server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, png);
        const QList<QByteArray> expected{"Accept", "Content-Type", "contentType", "charset",
                                         "file-Type", "file-size", "file-name"};
        QList<QByteArray> order;
        // The network layer adds headers of its own, so the list is narrowed to the expected
        // names. Comparing it as a list checks order, spelling and that none is sent twice.
        for (const auto &header : request.headers)
            if (expected.contains(header.first))
                order << header.first;
        QCOMPARE(order, expected);
        QCOMPARE(request.header("Accept"), QByteArray("*/*"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(request.header("contentType"), QByteArray("multipart/form-data"));
        QCOMPARE(request.header("charset"), QByteArray("utf-8"));
        QCOMPARE(request.header("file-Type"), QByteArray("image/png"));
        QCOMPARE(request.header("file-size"), QByteArray::number(png.size()));
        // The name travels as plain UTF-8 bytes, blank included, with no percent encoding.
        QCOMPARE(request.header("file-name"), QStringLiteral("사진 1.png").toUtf8());
    }

    void imageUploadFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("refused") << QByteArray("{\"status\":\"500\",\"message\":\"too big\"}");
        // As with the login, the number 200 is not the string "200", even though an address is
        // present.
        QTest::newRow("status as number") << QByteArray("{\"status\":200,\"image_url\":\"https://i/a.png\"}");
        // The status is fine here, but the address is no web address. It would become the src of
        // the fragment, so the upload counts as failed.
        QTest::newRow("script address") << QByteArray("{\"status\":\"200\",\"image_url\":\"javascript:alert(1)\",\"file_name\":\"a\"}");
        QTest::newRow("empty reply") << QByteArray();
    }
    void imageUploadFailures()
    {
        QFETCH(QByteArray, reply);
        server.route("POST", ImagePath, fakehttp::Reply::json(reply));
        auto control = newControl();
        QElapsedTimer timer;
        timer.start();
        // Failure is reported by the empty string alone. No answerer is set up, so a modal alert
        // at this point would block the test.
        QCOMPARE(control->uploadImage(write(QStringLiteral("img/a.png"), "png")), QString());
        // The pause holds for failed uploads too, not just for those that return a fragment.
        QVERIFY(timer.elapsed() >= 100);
    }

    // A reply without a length ends when the server closes the connection;
    // the body stays readable until then, upload after upload.
    void imageUploadsSurviveAReplyEndedByClose()
    {
        // The address has no host here. It is accepted and goes into the fragment unchanged.
        fakehttp::Reply reply = fakehttp::Reply::json(
            "{\"status\":\"200\",\"image_url\":\"/upload/a.png\",\"file_name\":\"a\"}");
        reply.endByClose = true;
        server.route("POST", ImagePath, reply);
        const QByteArray image(70000, 'i');
        const QString path = write(QStringLiteral("img/big.png"), image);
        auto control = newControl();
        // Repeated because a fault in the timing need not show on the first upload; the failure
        // text gives the round.
        for (int i = 0; i < 10; ++i)
            QVERIFY2(control->uploadImage(path).contains(QLatin1String("src=\"/upload/a.png\"")),
                     qPrintable(QString::number(i)));
        QCOMPARE(server.requestsTo(ImagePath).size(), 10);
        QCOMPARE(server.lastRequest().body, image);
    }

    // The same against a server that answers the moment the body is in:
    // the network layer then still reads the body in the pause after the
    // reply has finished.
    void imageUploadsSurviveAPromptReplyEndedByClose()
    {
        // Declared before the control, so it is destroyed after it and its port stays open as long
        // as the control exists.
        PromptCloseServer prompt("{\"status\":\"200\",\"image_url\":\"https://i/a.png\",\"file_name\":\"a\"}");
        QVERIFY(prompt.start());
        ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), prompt.origin());
        const QByteArray image(100, 'p');
        const QString path = write(QStringLiteral("img/small.png"), image);
        auto control = newControl();
        int uploaded = 0;
        // Counts successes without checking inside the loop. A QVERIFY would leave the function at
        // the first failure, and the host setting would keep pointing to this server.
        for (int i = 0; i < 50; ++i)
            uploaded += control->uploadImage(path).isEmpty() ? 0 : 1;
        ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
        QCOMPARE(uploaded, 50);
        // Each image arrives once. The network layer may also open a
        // connection and close it before it sends anything (an empty body).
        QCOMPARE(prompt.bodies().count(image), 50);
        // Bodies are either the full image or empty. If the two counts do not add up to the total,
        // an image arrived cut short.
        QCOMPARE(prompt.bodies().count(image) + prompt.bodies().count(QByteArray()), prompt.bodies().size());
    }

    void imageNameWithLineBreakIsNoRawHeader()
    {
        server.route("POST", ImagePath, fakehttp::Reply::json("{\"status\":\"200\",\"image_url\":\"https://i/a.png\",\"file_name\":\"a\"}"));
        // A line break is legal in a file name on Unix, but in a raw header it would end the line
        // and turn the rest into a header of its own.
        const QString image = write(QStringLiteral("img/a\r\nX-Injected: 1.png"), "png");
        auto control = newControl();
        QVERIFY(!control->uploadImage(image).isEmpty());
        const fakehttp::Request request = server.lastRequest();
        // CR and LF each become one blank, which explains the two blanks after "a".
        QCOMPARE(request.header("file-name"), QByteArray("a  X-Injected: 1.png"));
        QVERIFY(!request.hasHeader("X-Injected"));
    }

    void missingImageFailsAfterThePause()
    {
        auto control = newControl();
        QElapsedTimer timer;
        timer.start();
        // The file was never created, so there is nothing to send. The call still takes its 100 ms
        // and returns the empty string.
        QCOMPARE(control->uploadImage(dir.filePath(QStringLiteral("img/absent.png"))), QString());
        QVERIFY(timer.elapsed() >= 100);
        QCOMPARE(server.requestCount(), 0);
    }
};

// A QApplication is needed because the alerts are widgets; its event loop also drives the fake
// server.
QTEST_MAIN(TarvexControlTest)
#include "tst_tarvexcontrol.moc"
