// The site-control interface: its composition, the folder walk, the default
// operations, the upload client's creation and the cookie jar.
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "FakeSiteControl.h"
#include "FileTree.h"
#include "HttpHelpers.h"
#include "RecordingClientFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString TarvexClass = QStringLiteral("{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}");

} // namespace

class KxControlTest : public QObject {
    Q_OBJECT
private slots:
    void interfaceIsReachedThroughTheMetaObject()
    {
        FakeSiteControl control;
        QObject *object = &control;
        IKxControl *site = qobject_cast<IKxControl *>(object);
        QCOMPARE(site, static_cast<IKxControl *>(&control));
        // Both accessors must lead to one jar; otherwise clearCookies() would empty a jar the
        // requests do not use.
        QCOMPARE(site->networkManager()->cookieJar(), site->cookieJar());
        // setCookieJar() normally makes the manager the jar's parent and so its owner. A null
        // parent shows that this was undone, so the manager's end does not delete the jar.
        QCOMPARE(site->cookieJar()->parent(), nullptr);
        QVERIFY(!site->uploadControl()->isVisible());
        QVERIFY(!control.isControlLoaded());
    }

    // Expected entries are relative to the fixture's "top" folder: "sub X"
    // for the hook, "file X" for an upload entry.
    void folderWalk_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("expected");

        const QStringList abc{"top/A/a.txt", "top/A/AA/aa.txt", "top/A/AA/AAA/x.txt",
                              "top/B/b.txt", "top/B/BB/bb.txt", "top/C/c.txt", "top/t.txt"};
        QTest::newRow("depth 0: own files only") << abc << 0 << QStringList{"file t.txt"};
        // The expected list fits a depth that each entered folder lowers for its later siblings
        // too. A takes 2 to 1 and AA takes 1 to 0, which keeps AAA out; back in top, B takes the
        // remaining 1 to 0, so BB and C are left out. Subfolders come before a folder's own files.
        QTest::newRow("depth 2 shared by A, B, C")
            << abc << 2
            << QStringList{"sub A", "sub A/AA", "file A/AA/aa.txt", "file A/a.txt",
                           "sub B", "file B/b.txt", "file t.txt"};
        QTest::newRow("hidden entries included")
            << QStringList{"top/.h", "top/.d/x", "top/v"} << 1
            << QStringList{"sub .d", "file .d/x", "file .h", "file v"};
        // The tree has no "top", so the walk starts at a folder that does not exist and must
        // report nothing.
        QTest::newRow("missing folder") << QStringList{"other/"} << 3 << QStringList{};
    }

    void folderWalk()
    {
        QFETCH(QStringList, tree);
        QFETCH(int, depth);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        makeTree(root.path(), tree);
        const QString top = root.filePath("top");

        // The second pass gives the same folder with backslashes and must record exactly the same
        // entries.
        for (const QString &start : {top, QString(top).replace('/', '\\')}) {
            FakeSiteControl control;
            control.collectFiles(start, depth);
            QStringList seen;
            for (const QString &call : control.walk) {
                const int space = call.indexOf(' ');
                // A record reads "kind root|path". Cutting at the first space only keeps spaces
                // inside paths whole: "file /r/top|/r/top/A/a.txt" becomes "file A/a.txt".
                const QStringList rootAndPath = call.mid(space + 1).split('|');
                QCOMPARE(rootAndPath[0], top); // forward slashes, as started
                seen << call.left(space) + ' ' + QDir(top).relativeFilePath(rootAndPath[1]);
                // relativeFilePath() returns an already relative path unchanged, so only this
                // check shows that the walk passes full paths.
                QVERIFY(rootAndPath[1].startsWith(top + '/'));
            }
            QCOMPARE(seen, expected);
        }
    }

    // Links lead only inside the walked folder, and each folder is entered
    // once: a loop, a second link to a folder and a link out add nothing.
    void folderWalkStaysInsideTheFolder()
    {
        QTemporaryDir root;
        makeTree(root.path(), {"top/A/a.txt", "top/t.txt", "other/secret.txt"});
        for (const auto &link : QList<QPair<QString, QString>>{{"top/B", "top/A"},
                                                              {"top/A/up", "top"},
                                                              {"top/ext", "other"},
                                                              {"top/secret.txt", "other/secret.txt"},
                                                              {"top/t-copy.txt", "top/t.txt"}})
            QVERIFY(QFile::link(root.filePath(link.second), root.filePath(link.first)));
        const QString top = root.filePath("top");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leads outside the chosen folder:.*top/ext\"$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leads outside the chosen folder:.*top/secret.txt\"$"));

        FakeSiteControl control;
        control.collectFiles(top, 5);
        QStringList seen;
        for (const QString &call : control.walk) {
            const int space = call.indexOf(' ');
            seen << call.left(space) + ' ' + QDir(top).relativeFilePath(call.mid(space + 1).section('|', 1));
        }
        QCOMPARE(seen, (QStringList{"sub A", "file A/a.txt", "file t-copy.txt", "file t.txt"}));
    }

    void defaultOperations()
    {
        FakeSiteControl control;
        IKxControl &site = control;
        bool called = false;
        // Success here does not mean that a callback came: the default returns true and reports no
        // contents.
        QVERIFY(site.listContents("m", "s", "", 10,
                                  [&called](QString, int, QString, QString, int, int) { called = true; }));
        QVERIFY(!called);
        QString message = QStringLiteral("untouched");
        QVERIFY(!site.bumpUp("1", message));
        QCOMPARE(message, QStringLiteral("untouched"));
        // The category fillers of a site without categories of its own leave
        // the box as it is.
        QComboBox combo;
        combo.addItems({"영화", "드라마"});
        // The second entry is chosen because a box that was cleared and filled again would fall
        // back to the first one.
        combo.setCurrentIndex(1);
        site.fillMainCategories(&combo);
        site.fillSubCategories(&combo, "영화");
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.currentText(), QStringLiteral("드라마"));

        dialogsupport::DialogAnswerer answerer;
        // The answer is queued beforehand, as supportsBumpUp() shows its message while it runs.
        answerer.accept();
        QVERIFY(!site.supportsBumpUp());
        QCOMPARE(answerer.messages(),
                 QStringList{"해당 사이트는 아직 끌어 올리기 기능을 지원하지 않습니다."});
    }

    void uploadClientIsCreatedOnce()
    {
        RecordingClientFixture fixture;
        FakeSiteControl control;
        // With the fixture's store in place, the first load fails for lack of a registration,
        // whatever the user has registered.
        control.uploadControl()->setClassStore(fixture.store());

        QVERIFY(!control.loadUploadControl(TarvexClass));
        QVERIFY(!control.isControlLoaded());
        // A failed attempt may be repeated once the client is there.
        QVERIFY(fixture.registerClient(TarvexClass));
        QVERIFY(control.loadUploadControl(TarvexClass));
        QVERIFY(control.isControlLoaded());
        // Later calls leave the host alone, even when the class is gone or
        // another one is asked for.
        QVERIFY(fixture.store().unregisterClient(TarvexClass));
        QVERIFY(control.loadUploadControl("{00000000-0000-0000-0000-000000000000}"));
        // The true result above says that a client is loaded, not that it is the requested one:
        // the control still names the first class.
        QCOMPARE(control.uploadControl()->control(), TarvexClass);
    }

    void loginCookiesStayInTheJarUntilCleared()
    {
        fakehttp::Server server;
        QVERIFY(server.start());
        server.route("POST", "/login", fakehttp::Reply::json("{\"status\":\"200\"}")
                                           .header("Set-Cookie", "SID=abc123; Path=/; HttpOnly")
                                           .header("Set-Cookie", "lang=ko; Path=/"));
        server.route("GET", "/page", fakehttp::Reply::text("ok"));

        FakeSiteControl control(server.origin() + "/");
        httpPostForm(control.networkManager(), QUrl(server.url("/login")), QUrlQuery());
        // HttpOnly hides a cookie from page scripts, not from the jar, so both cookies count.
        QCOMPARE(control.cookieJar()->cookiesForUrl(QUrl(server.origin())).size(), 2);
        httpGet(control.networkManager(), QUrl(server.url("/page")));
        const auto sent = server.lastRequest().cookies();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.contains(qMakePair(QByteArray("SID"), QByteArray("abc123"))));

        control.clearCookies();
        QVERIFY(control.cookieJar()->cookiesForUrl(QUrl(server.origin())).isEmpty());
        // The jar is already known to be empty; this request shows that the manager holds no
        // cookies elsewhere.
        httpGet(control.networkManager(), QUrl(server.url("/page")));
        QVERIFY(!server.lastRequest().hasHeader("Cookie"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below, or the build
// lacks its meta-object.
QTEST_MAIN(KxControlTest)
#include "tst_kxcontrol.moc"
