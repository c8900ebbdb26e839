// The Quenby and Zandora site controls against the fake server: the exact
// wire form of login, registration and image upload on each site's hosts,
// the hand-over to the recording upload client, and replies that cannot be
// read.

#include "ContentData.h"
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "LocalCodePage.h"
#include "RecordingClientFixture.h"
#include "SiteControlFixtures.h"
#include "UploadClientHost.h"
#include "kxwQuenbyControl.h"
#include "kxwZandoraControl.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Fields = fakehttp::FieldList;
// Drives both site controls through their public calls and checks what goes over the wire and what
// comes back to the caller. Two local servers take the requests, one for logins and one for
// registrations and images, so a request to the wrong host shows in the counts. A test sets a
// reply, builds a control, makes the call, then looks at the recorded request, the returned text,
// the alerts and the log of the recording upload client. Servers, scratch folder and client
// registrations are shared by the whole run, and init() clears what a test left in them.
Q_DECLARE_METATYPE(fakehttp::Reply)

namespace {
// Logins, registrations and image uploads all post to this one path, so a route set on a server
// answers whichever of them arrives there. The method form field is what tells them apart.
const QByteArray ApiPath = "/api/doc/api.php";
// The reply to an accepted registration. Its userid, userpw and bbs_idx must turn up as the first,
// second and fourth arguments of the client's UpLoad call. The status is a string, as the controls
// take the number 200 in a login reply for unreadable.
const QByteArray Registered =
    "{\"status\":\"200\",\"userid\":\"seller7\",\"userpw\":\"ticket-x\",\"bbs_idx\":\"4711\"}";
// Holds the characters that form encoding can spoil: a plus that may come back as a space, a bare
// percent sign, an ampersand and an equals sign that would split the field, and Korean text that
// has to survive as UTF-8.
const QString Body = QStringLiteral("<p>C++ & 50%2 = 본문</p>");
const QString SubCateName = QStringLiteral("액션 & 모험");
} // namespace

class DocApiControlsTest : public QObject {
    Q_OBJECT
private:
    // Takes the logins of both sites. It is kept apart from main so that a count of zero on one
    // server proves that the request did not go there.
    fakehttp::Server secure;
    fakehttp::Server main;
    QTemporaryDir dir;
    RecordingClientFixture clients;

    // Builds a fresh control for the site. With withClient false the store sits on an ini file
    // that no test creates, so the control finds no upload client. A name other than Quenby gives
    // the Zandora control.
    std::unique_ptr<IKxControl> newControl(const QString &site, bool withClient = true)
    {
        const ClientClassStore store =
            withClient ? clients.store() : ClientClassStore(dir.filePath(QStringLiteral("none.ini")));
        if (site == QLatin1String("Quenby"))
            return controlUsing<kxwQuenbyControl>(store);
        return controlUsing<kxwZandoraControl>(store);
    }
    QString file(const QString &relativePath, const QByteArray &content)
    {
        return writeItemFile(dir.filePath(relativePath), content);
    }
    // The item that the registration tests send. registrationFields() expects the same title,
    // categories, sub-category name and body, so a value changed here must be changed there too.
    static QSharedPointer<CONTENT_DATA> item(const QString &path)
    {
        auto content = contentItem(path, typedText(), QStringLiteral("M10"), QStringLiteral("M1010"));
        content->subCateName = SubCateName;
        content->body = Body;
        return content;
    }
    // The complete form a registration must send, in its order. The tests compare whole lists, so
    // a field that is missing, extra or out of place fails. The fields without a value here are
    // still expected on the wire, as empty ones. The parameters are the parts that differ from
    // item to item.
    static Fields registrationFields(qint64 size, const QString &fileName, const QString &fileType,
                                     const QString &filePath, bool uOption, const QString &cash,
                                     const QString &fileList, bool adult)
    {
        Fields fields{{"method", "contentsUpload"},
                      {"item_color", ""},
                      {"item_bold", ""},
                      {"item_rankup", ""},
                      {"item_expire", ""},
                      {"link_idx", ""},
                      {"option_title", ""},
                      {"size", QString::number(size)},
                      {"code_title", SubCateName},
                      {"filename", fileName},
                      {"filetype", fileType},
                      {"filepath", backslashed(filePath)},
                      {"title", typedText()},
                      {"category1", "M10"},
                      {"category2", "M1010"}};
        // When the option is off the field is left out altogether and not sent with another value.
        // When it is on, it stands between category2 and cash.
        if (uOption)
            fields.append(qMakePair(QStringLiteral("uOpt"), QStringLiteral("Y")));
        // Unlike uOpt, is_adult is sent in both cases, as 1 or 0. An item without files still
        // sends nfile_files, with an empty value.
        fields << Fields{{"cash", cash}, {"contents", Body}, {"nfile_files", fileList},
                         {"is_adult", adult ? "1" : "0"}};
        return fields;
    }
    // Runs one upload against the given reply and returns the fragment, or a marker text when the
    // call came back too soon. The caller expects an empty string, so one comparison catches both
    // an unwanted fragment and a missing pause, and its output tells which it was.
    QString failedImageUpload(const QString &site, const fakehttp::Reply &reply)
    {
        main.route("POST", ApiPath, reply);
        auto control = newControl(site);
        QElapsedTimer timer;
        timer.start();
        const QString fragment = control->uploadImage(file(QStringLiteral("img/a.png"), tinyPng()));
        if (timer.elapsed() < 200)
            return QStringLiteral("returned before the 200 ms pause");
        return fragment;
    }

private slots:
    // The servers have to run before the host settings are written, because those settings take
    // the origins of the started servers.
    void initTestCase()
    {
        QVERIFY(dir.isValid() && clients.isValid());
        QVERIFY(secure.start() && main.start());
        ImplementationConfig &config = ImplementationConfig::instance();
        // Both sites get the same two servers, so a test tells the sites apart by the form fields
        // and not by the host.
        config.setValue(QStringLiteral("hosts/quenby_secure"), secure.origin());
        config.setValue(QStringLiteral("hosts/zandora_secure"), secure.origin());
        config.setValue(QStringLiteral("hosts/quenby"), main.origin());
        config.setValue(QStringLiteral("hosts/zandora"), main.origin());
        // Zandora's public address is a setting of its own beside its API host. identity() expects
        // siteUrl() to return this one, while Quenby's siteUrl() is its main host.
        config.setValue(QStringLiteral("hosts/zandora_site"), QStringLiteral("https://www.zandora.test"));
        QVERIFY(clients.registerClient(QString::fromLatin1(kxwQuenbyControl::UploadClientClassId)));
        QVERIFY(clients.registerClient(QString::fromLatin1(kxwZandoraControl::UploadClientClassId)));
    }
    // A route, request or client call left by an earlier test would be counted in the next one,
    // and several tests expect exactly one client call or no request at all.
    void init()
    {
        for (fakehttp::Server *server : {&secure, &main}) {
            server->clearRoutes();
            server->clearRequests();
        }
        QFile::remove(clients.logPath());
        // The failure tests lower the timeout to 300 ms and do not put it back. Without this line
        // a slow machine could turn a later, good reply into a timeout.
        setHttpTransferTimeoutMs(30000);
    }

    void identity()
    {
        kxwQuenbyControl quenby;
        kxwZandoraControl zandora;
        QCOMPARE(quenby.siteName(), QStringLiteral("Quenby"));
        QCOMPARE(zandora.siteName(), QStringLiteral("Zandora"));
        QCOMPARE(quenby.siteUrl(), main.origin());
        QCOMPARE(zandora.siteUrl(), QStringLiteral("https://www.zandora.test"));
        QObject *object = &zandora;
        // qobject_cast finds an interface only if the class declares it to Qt's meta-object
        // system; inheriting from it is not enough. The cast must also lead to the same interface
        // pointer as the static one.
        QCOMPARE(qobject_cast<IKxControl *>(object), static_cast<IKxControl *>(&zandora));
        // Each control creates its own site's client and no other.
        for (const QString &site : {QStringLiteral("Quenby"), QStringLiteral("Zandora")}) {
            QVERIFY(newControl(site)->initUploadControl());
            QVERIFY(!newControl(site, false)->initUploadControl());
        }
        // This store knows Quenby's client alone. Zandora's control must report failure and not
        // make do with the client it finds there.
        RecordingClientFixture onlyQuenby;
        QVERIFY(onlyQuenby.registerClient(QString::fromLatin1(kxwQuenbyControl::UploadClientClassId)));
        zandora.uploadControl()->setClassStore(onlyQuenby.store());
        QVERIFY(!zandora.initUploadControl());
    }

    // Quenby sends the id whole, @ included. Zandora splits it at the @ signs and sends the first
    // part as m_id and the second as site_set, so "a@b@c" gives a and b, and c goes nowhere.
    void loginWireForm_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<Fields>("fields");
        const QString password = typedText();
        QTest::newRow("Quenby: the whole id")
            << "Quenby" << "me+1@x.kr"
            << Fields{{"method", "login"}, {"m_id", "me+1@x.kr"}, {"m_pwd", password}};
        QTest::newRow("Zandora: name and site code")
            << "Zandora" << "판매자+1%@zd"
            << Fields{{"method", "login"}, {"m_id", "판매자+1%"}, {"m_pwd", password}, {"site_set", "zd"}};
        QTest::newRow("Zandora: text after a second @ is dropped")
            << "Zandora" << "a@b@c"
            << Fields{{"method", "login"}, {"m_id", "a"}, {"m_pwd", password}, {"site_set", "b"}};
    }
    void loginWireForm()
    {
        QFETCH(QString, site);
        QFETCH(QString, userId);
        QFETCH(Fields, fields);
        // The doubled backslash puts a JSON line break inside the nickname. The control must trim
        // the ends and reduce each inner run of white space to one space, which leaves two words
        // with a single space between them.
        secure.route("POST", ApiPath, fakehttp::Reply::json("{\"status\":\"200\",\"nickname\":\"  데모 \\n 판매자 \"}"));
        auto control = newControl(site);
        // The message starts with a mark, so a successful login that writes to it, even an empty
        // text, is noticed.
        QString nickname, message = QStringLiteral("untouched");
        QVERIFY(control->login(userId, typedText(), nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));
        QCOMPARE(message, QStringLiteral("untouched"));
        QCOMPARE(main.requestCount(), 0);
        const fakehttp::Request request = secure.lastRequest();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        QCOMPARE(request.formFields(), fields);
    }

    // Reading past the parts of the id would be out of range: the login
    // fails with a message before anything is sent.
    void zandoraIdWithoutAtSendsNothing()
    {
        kxwZandoraControl control;
        QString nickname = QStringLiteral("kept"), message;
        // "seller" holds no @, so splitting it gives a single part and there is no site code to
        // send.
        QVERIFY(!control.login(QStringLiteral("seller"), QStringLiteral("pw"), nickname, message));
        QVERIFY(!message.isEmpty());
        QCOMPARE(nickname, QStringLiteral("kept"));
        QCOMPARE(secure.requestCount() + main.requestCount(), 0);
    }

    // The rows fall into two groups: a readable refusal, which shows the site's own message, and a
    // reply that cannot be read, which gives one fixed text whatever the cause.
    void loginFailures_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<fakehttp::Reply>("reply");
        QTest::addColumn<QString>("message");
        // The server takes the request and stays silent, so the call can only end through the
        // transfer timeout that the test sets.
        fakehttp::Reply stall;
        stall.neverAnswer = true;
        const QString unreadable = unreadableReplyMessage();
        for (const char *site : {"Quenby", "Zandora"}) {
            const auto row = [site](const char *name) -> QTestData & { return QTest::addRow("%s: %s", site, name); };
            row("message text") << site << fakehttp::Reply::json("{\"status\":\"401\",\"message\":\"비밀번호 오류\"}")
                                << QStringLiteral("비밀번호 오류");
            // The test passes in a text that already holds "before:". A message sent as plain text
            // replaces it, while an array is appended to it with a line break after each entry.
            // That is why the mark survives in this row and not in the one above.
            row("message array") << site << fakehttp::Reply::json("{\"status\":\"500\",\"message\":[\"하나\",\"둘\"]}")
                                 << QStringLiteral("before:하나\n둘\n");
            // The number 200 is not the string "200", so the reply counts as unreadable even
            // though it carries a nickname.
            row("status as number") << site << fakehttp::Reply::json("{\"status\":200,\"nickname\":\"x\"}") << unreadable;
            row("error page") << site << fakehttp::Reply::text("<html><body>502</body></html>", 502) << unreadable;
            row("broken JSON") << site << fakehttp::Reply::json("{\"status\":\"200\",") << unreadable;
            row("empty") << site << fakehttp::Reply::json("") << unreadable;
            row("stall") << site << stall << unreadable;
        }
    }
    void loginFailures()
    {
        QFETCH(QString, site);
        QFETCH(fakehttp::Reply, reply);
        QFETCH(QString, message);
        setHttpTransferTimeoutMs(300);
        secure.route("POST", ApiPath, reply);
        auto control = newControl(site);
        QString nickname = QStringLiteral("kept"), text = QStringLiteral("before:");
        // The id has the @ that Zandora needs. Without it that control would fail before sending,
        // and none of the replies would be tested.
        QVERIFY(!control->login(QStringLiteral("a@b"), QStringLiteral("x"), nickname, text));
        QCOMPARE(text, message);
        QCOMPARE(nickname, QStringLiteral("kept"));
    }

    // The id of the last successful login goes with every Quenby image
    // upload; a failed login keeps it.
    void quenbyImageUploadCarriesTheLoginId()
    {
        // One control makes both logins and the upload, since the id it remembers between the
        // calls is what is being tested.
        kxwQuenbyControl control;
        secure.route("POST", ApiPath, fakehttp::Reply::json("{\"status\":\"200\"}"));
        QString nickname, message;
        QVERIFY(control.login(QStringLiteral("첫째+1@x"), QStringLiteral("pw"), nickname, message));
        // A second route for the same method and path takes the place of the first, so the next
        // login is refused.
        secure.route("POST", ApiPath, fakehttp::Reply::json("{\"status\":\"401\"}"));
        QVERIFY(!control.login(QStringLiteral("other"), QStringLiteral("pw"), nickname, message));

        main.route("POST", ApiPath, fakehttp::Reply::json("{\"status\":\"200\",\"image_url\":\"//i.test/a.png\"}"));
        QVERIFY(!control.uploadImage(file(QStringLiteral("img/a.png"), tinyPng())).isEmpty());
        QCOMPARE(main.lastRequest().formValue(QStringLiteral("userid")), QStringLiteral("첫째+1@x"));
    }

    // A folder item: every field in order with typed values back as typed,
    // one five-field entry per file and no entry for the folder itself, the
    // main host, and UpLoad with "0" as its third value.
    void registersFolderItem_data()
    {
        QTest::addColumn<QString>("site");
        QTest::newRow("Quenby") << "Quenby";
        QTest::newRow("Zandora") << "Zandora";
    }
    void registersFolderItem()
    {
        QFETCH(QString, site);
        const QByteArray a(1500, 'a'), b(300, 'b');
        const QString folder = QFileInfo(file(site + QStringLiteral("/50%3 묶음/a%1.mp4"), a)).absolutePath();
        file(site + QStringLiteral("/50%3 묶음/sub/b c.txt"), b);
        main.route("POST", ApiPath, fakehttp::Reply::json(Registered));

        auto control = newControl(site);
        auto content = item(folder);
        content->uOption = true;
        content->adult = true;
        QVERIFY(control->registerContent(content));

        QStringList entries;
        for (const auto &f : content->files) {
            const QByteArray &bytes = f->size == a.size() ? a : b;
            entries << backslashed(folder) + "||" + QString::number(bytes.size()) + "||" + backslashed(f->path)
                           + "||" + testfiles::md5(bytes) + "||" + testfiles::md5(bytes);
        }
        QCOMPARE(entries.size(), 2);
        QCOMPARE(secure.requestCount(), 0);
        const fakehttp::Request request = main.lastRequest();
        QCOMPARE(request.formFields(), registrationFields(1800, "50%3 묶음", "folder", folder, true, "10",
                                                          entries.join("<>"), true));

        QTRY_COMPARE(clients.calls().size(), 1);
        const QList<QJsonObject> calls = clients.calls();
        QCOMPARE(calls.first().value("method").toString(), QStringLiteral("UpLoad"));
        QCOMPARE(calls.first().value("arguments").toArray(), (QJsonArray{"seller7", "ticket-x", "0", "4711"}));
    }

    void registersEmptyFolderAndFileItems()
    {
        main.route("POST", ApiPath, fakehttp::Reply::json(Registered));
        auto control = newControl(QStringLiteral("Quenby"));

        const QString empty = dir.filePath(QStringLiteral("empty folder"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(control->registerContent(item(empty)));
        QCOMPARE(main.lastRequest().formFields(),
                 registrationFields(0, "empty folder", "folder", empty, false, "10", "", false));

        // A single file: one entry with the item's total size, no uOpt.
        const QByteArray movie(3000, 'm');
        const QString single = file(QStringLiteral("v/50%3 영화.mp4"), movie);
        auto content = item(single);
        content->files.first()->size = qint64(145) * 1045576;
        QVERIFY(control->registerContent(content));
        const QString size = QString::number(qint64(145) * 1045576);
        QCOMPARE(main.lastRequest().formFields(),
                 registrationFields(qint64(145) * 1045576, "50%3 영화.mp4", "file", single, false, "20",
                                    "-1||" + size + "||" + backslashed(single) + "||" + testfiles::md5(movie) + "||"
                                        + testfiles::md5(movie),
                                    false));
        QTRY_COMPARE(clients.calls().size(), 2);
    }

    // Messages are shown as for a login, an array with a line break after each entry and a text as
    // it is. A refusal that gives no message falls back to the text for unreadable replies.
    void refusedRegistrationShowsAMessage_data()
    {
        QTest::addColumn<fakehttp::Reply>("reply");
        QTest::addColumn<QString>("alert");
        fakehttp::Reply stall;
        stall.neverAnswer = true;
        const QString unreadable = unreadableReplyMessage();
        QTest::newRow("message array") << fakehttp::Reply::json("{\"status\":\"400\",\"message\":[\"제목 없음\",\"분류 없음\"]}")
                                       << QStringLiteral("제목 없음\n분류 없음\n");
        // 201 is a success code in HTTP, but as the status in this reply it counts as a refusal.
        QTest::newRow("message text") << fakehttp::Reply::json("{\"status\":\"201\",\"message\":\"중복\"}")
                                      << QStringLiteral("중복");
        QTest::newRow("no message") << fakehttp::Reply::json("{\"status\":\"500\"}") << unreadable;
        QTest::newRow("error page") << fakehttp::Reply::text("<html>Internal error</html>", 500) << unreadable;
        QTest::newRow("broken JSON") << fakehttp::Reply::json("{\"status\":") << unreadable;
        QTest::newRow("empty") << fakehttp::Reply::json("") << unreadable;
        QTest::newRow("stall") << stall << unreadable;
    }
    void refusedRegistrationShowsAMessage()
    {
        QFETCH(fakehttp::Reply, reply);
        QFETCH(QString, alert);
        setHttpTransferTimeoutMs(300);
        main.route("POST", ApiPath, reply);
        auto control = newControl(QStringLiteral("Zandora"));
        // The answerer must be ready before the call, because the alert opens while
        // registerContent() is still running.
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!control->registerContent(item(file(QStringLiteral("r/x.mp4"), "x"))));
        QCOMPARE(answerer.messages(), QStringList{alert});
        // A refused item must not reach the upload client, which gets its ticket and index from an
        // accepted reply.
        QVERIFY(clients.calls().isEmpty());
    }

    // A path with a separator of the file list is refused before anything
    // is sent, with an alert that names it; the next item goes through.
    void pathsTheFileListCannotCarryAreRefused_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("itemPath");
        QTest::addColumn<QString>("namedPath");
        for (const char *site : {"Quenby", "Zandora"}) {
            for (const UnlistableItem &row : unlistableItems())
                QTest::addRow("%s, %s", site, row.tag) << site << row.files << row.itemPath << row.namedPath;
        }
    }
    void pathsTheFileListCannotCarryAreRefused()
    {
        QFETCH(QString, site);
        QFETCH(QStringList, files);
        QFETCH(QString, itemPath);
        QFETCH(QString, namedPath);
        QTemporaryDir items;
        for (const QString &name : files)
            writeItemFile(items.filePath(name), "x");
        main.route("POST", ApiPath, fakehttp::Reply::json(Registered));
        auto control = newControl(site);
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));

        QVERIFY(!control->registerContent(item(items.filePath(itemPath))));
        QCOMPARE(main.requestCount() + secure.requestCount(), 0);
        QCOMPARE(answerer.messages().size(), 1);
        QVERIFY2(answerer.messages().first().contains(items.filePath(namedPath)), qPrintable(answerer.messages().first()));

        QVERIFY(control->registerContent(item(file(QStringLiteral("after/ok.mp4"), "ok"))));
        QCOMPARE(main.requestCount(), 1);
        QTRY_COMPARE(clients.calls().size(), 1);
    }

    // The client is looked for before the site is asked, so no item gets registered whose files
    // could not be sent. The route would accept the item; the request count of zero shows that it
    // was not used.
    void noUploadClientNoRegistration()
    {
        auto control = newControl(QStringLiteral("Quenby"), false);
        main.route("POST", ApiPath, fakehttp::Reply::json(Registered));
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!control->registerContent(item(file(QStringLiteral("n/x.mp4"), "x"))));
        QCOMPARE(answerer.messages(),
                 QStringList{QStringLiteral("Quenby 업로드 클라이언트가 설치되지 않았습니다. 설치후 다시 실행 해주세요.")});
        QCOMPARE(main.requestCount(), 0);
    }

    // Quenby sends method, userid and the file; Zandora method and the file
    // and logs the reply. The reply is read in the local 8-bit code page and
    // its address comes back escaped, after a pause of at least 200 ms.
    void uploadsImage_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QByteArrayList>("partNames");
        QTest::newRow("Quenby") << "Quenby" << QByteArrayList{"method", "userid", "up_file"};
        QTest::newRow("Zandora") << "Zandora" << QByteArrayList{"method", "up_file"};
    }
    void uploadsImage()
    {
        QFETCH(QString, site);
        QFETCH(QByteArrayList, partNames);
        // The reply is encoded in the local code page and not in UTF-8, so the Korean file name
        // comes out right only if the control decodes it the same way.
        const QByteArray reply =
            codepage::toLocal8Bit(QStringLiteral("{\"status\":\"200\",\"image_url\":\"//img.test/사진.png?a=1&b=\\\"2\"}"));
        main.route("POST", ApiPath, fakehttp::Reply::text(reply, 200, "application/json"));
        const QString image = file(QStringLiteral("img/사진 \"1\".png"), tinyPng());
        auto control = newControl(site);
        // ignoreMessage() also makes the test fail if the message does not arrive, so this checks
        // the log line as well as keeping it out of the output.
        if (site == QLatin1String("Zandora"))
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("image upload Result : ")
                                                        + codepage::fromLocal8Bit(reply)));
        QElapsedTimer timer;
        timer.start();
        const QString fragment = control->uploadImage(image);
        QVERIFY(timer.elapsed() >= 200);
        // The address gets https: in front, and its ampersand and quote are escaped so that the
        // quote cannot end the src attribute: a=1&b="2 becomes a=1&amp;b=&quot;2.
        QCOMPARE(fragment, QStringLiteral("<div style=\"padding:5px;\"><img src=\"https://img.test/사진.png?a=1&amp;b=&quot;2\"></div>"));

        const fakehttp::Request request = main.lastRequest();
        QCOMPARE(request.header("Accept-Language"), QByteArray("ko"));
        QVERIFY(!request.hasHeader("Referer"));
        const QList<fakehttp::MultipartPart> parts = request.multipartParts();
        QByteArrayList names;
        for (const auto &part : parts)
            names << part.name;
        QCOMPARE(names, partNames);
        QCOMPARE(parts.first().body, QByteArray("imageUpload"));
        const fakehttp::MultipartPart &filePart = parts.last();
        QCOMPARE(filePart.contentType, QByteArray("image/png"));
        // Quotes and Korean letters in the file name must come through the part's header
        // unchanged, with the name sent as UTF-8.
        QCOMPARE(QString::fromUtf8(filePart.fileName), QStringLiteral("사진 \"1\".png"));
        QCOMPARE(filePart.body, tinyPng());
        // The order of the headers inside the part is checked as well: Content-Type comes first.
        QCOMPARE(filePart.headers.first().first, QByteArray("Content-Type"));
    }

    void imageUploadFailures_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<fakehttp::Reply>("reply");
        fakehttp::Reply stall;
        stall.neverAnswer = true;
        for (const char *site : {"Quenby", "Zandora"}) {
            const auto row = [site](const char *name) -> QTestData & { return QTest::addRow("%s: %s", site, name); };
            row("refused") << site << fakehttp::Reply::json("{\"status\":\"500\",\"message\":\"too big\"}");
            // The address in this reply is usable, so the type of the status alone must make the
            // upload fail.
            row("status as number") << site << fakehttp::Reply::json("{\"status\":200,\"image_url\":\"//i.test/a.png\"}");
            row("no address") << site << fakehttp::Reply::json("{\"status\":\"200\"}");
            // The fragment puts https: in front of the address, so the address has to come without
            // a scheme, as in //i.test/a.png.
            row("address with a scheme of its own") << site << fakehttp::Reply::json("{\"status\":\"200\",\"image_url\":\"javascript:alert(1)\"}");
            row("error page") << site << fakehttp::Reply::text("<html>404</html>", 404);
            row("stall") << site << stall;
        }
    }
    void imageUploadFailures()
    {
        QFETCH(QString, site);
        QFETCH(fakehttp::Reply, reply);
        setHttpTransferTimeoutMs(300);
        // An empty QString equals a null one, so this asks for no text and does not depend on
        // which of the two is returned.
        QCOMPARE(failedImageUpload(site, reply), QString());
    }

    // A file that is not there fails before any request, yet the call keeps the same pause as the
    // other outcomes.
    void missingImageSendsNothing()
    {
        auto control = newControl(QStringLiteral("Quenby"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(control->uploadImage(dir.filePath(QStringLiteral("img/absent.png"))), QString());
        QVERIFY(timer.elapsed() >= 200);
        QCOMPARE(main.requestCount(), 0);
    }
};

QTEST_MAIN(DocApiControlsTest)
#include "tst_docapicontrols.moc"
