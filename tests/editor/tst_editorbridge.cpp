// The editor page bridge against the stand-in editor page in a real web
// engine: HTML goes to the page and comes back, the page's picture button
// reaches the program, and the page navigates nowhere else.
#include "EditorBridge.h"
#include "EditorFixture.h"
#include "WebObject.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebChannel>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

using namespace editortest;

class EditorBridgeTest : public QObject {
    Q_OBJECT
    fakehttp::Server server;

    struct Editor {
        QWebEngineView view;
        WebObject object;
        QObject channelOwner;
        Editor() { editorbridge::attachEditor(&view, &object, &channelOwner); }
    };

    // A value as a seller might type it, with the characters that forms and
    // HTML treat specially.
    const QString typed = QStringLiteral("<p>가나다 100% a+b &amp; c=d \"인용\"</p>");

    // An editor whose page comes from `site` instead of the stand-in (the
    // Tarvex host points back at the stand-in at once), once that page has
    // loaded; null when it does not load.
    std::unique_ptr<Editor> loadedEditorFrom(const fakehttp::Server &site)
    {
        ImplementationConfig::instance().setValue("hosts/tarvex", site.origin());
        auto editor = std::make_unique<Editor>();
        ImplementationConfig::instance().setValue("hosts/tarvex", server.origin());
        auto *page = qobject_cast<EditorPage *>(editor->view.page());
        if (!page || !QTest::qWaitFor([page] { return page->isEditorLoaded(); }, 20000))
            return nullptr;
        return editor;
    }

private slots:
    void initTestCase() { QVERIFY(startEditorSite(server)); }

    // What the program sends before the page has taken the object is lost:
    // the owner learns when the page has.
    void pageAttachmentIsReported()
    {
        Editor editor;
        QVERIFY(!editor.object.isPageAttached());
        QSignalSpy attached(&editor.object, &WebObject::firePageAttached);
        QVERIFY(waitForEditor(&editor.view));
        QTRY_COMPARE(attached.count(), 1);
        QVERIFY(editor.object.isPageAttached());
        emit editor.object.editorDataChanged(QStringLiteral("<p>x</p>"));
        QTRY_COMPARE(editorHtml(&editor.view), QStringLiteral("<p>x</p>"));
        editor.view.reload();
        QVERIFY(waitForEditor(&editor.view));
        QTest::qWait(200);
        QCOMPARE(attached.count(), 1);
    }

    void editorViewIsSetUp()
    {
        Editor editor;
        auto *page = qobject_cast<EditorPage *>(editor.view.page());
        QVERIFY(page);
        QCOMPARE(page->editorUrl(), QUrl(server.url("/html/contents/uploadEditor.html")));
        QVERIFY(!editor.view.acceptDrops());
        QCOMPARE(editor.view.contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(page->webChannel()->registeredObjects().value("webObj"), &editor.object);
    }

    // Program to page and back: replace, insert, read.
    void htmlRoundTrip()
    {
        Editor editor;
        QVERIFY(waitForEditor(&editor.view));
        emit editor.object.editorDataChanged(typed);
        QTRY_COMPARE(editorHtml(&editor.view), typed);
        emit editor.object.insertEditorDataChanged(QStringLiteral("<img src=\"a.jpg\"><br><img src=\"b.jpg\">"));
        QTRY_COMPARE(editorHtml(&editor.view),
                     typed + QStringLiteral("<img src=\"a.jpg\"><br><img src=\"b.jpg\">"));

        emit editor.object.editorDataChanged(QStringLiteral("<p><br></p><p>본문</p><p><br></p>"));
        QTRY_VERIFY(editorHtml(&editor.view).contains(QStringLiteral("본문")));
        const EditorAnswer answer = readAnswer(&editor.view);
        QVERIFY(answer.answered);
        QCOMPARE(answer.html, QStringLiteral("<p>본문</p>"));
    }

    // Page to program: the picture button calls openPhotoUpload.
    void pictureButtonReachesTheProgram()
    {
        Editor editor;
        QVERIFY(waitForEditor(&editor.view));
        QSignalSpy asked(&editor.object, &WebObject::fireOpenImageUploadWindow);
        runScript(editor.view.page(), QStringLiteral("document.getElementById('photoButton').click();"));
        QTRY_COMPARE(asked.count(), 1);
    }

    void propertiesStoreAndNotifyOnlyChanges()
    {
        WebObject object;
        QSignalSpy replaced(&object, &WebObject::editorDataChanged);
        QSignalSpy inserted(&object, &WebObject::insertEditorDataChanged);
        object.setEditorData("a");
        object.setEditorData("a");
        object.setInsertEditorData("b");
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(object.property("editorData").toString(), QStringLiteral("a"));
    }

    // A page that has not loaded yet, or that lacks getEditorData(), gives
    // no answer to store.
    void noAnswerFromAPageThatCannotGiveOne()
    {
        {
            Editor editor;
            const EditorAnswer answer = readAnswer(&editor.view);
            QVERIFY(answer.called && !answer.answered);
        }
        fakehttp::Server plain;
        plain.route("GET", "/html/contents/uploadEditor.html",
                    fakehttp::Reply::text("<html><body>점검 중</body></html>", 200, "text/html; charset=utf-8"));
        QVERIFY(plain.start());
        const auto editor = loadedEditorFrom(plain);
        QVERIFY(editor);
        const EditorAnswer answer = readAnswer(&editor->view);
        QVERIFY(answer.called && !answer.answered);
    }

    // The site may move its editor page: a redirect of the load within the
    // site is followed, and the page there answers.
    void editorPageBehindARedirectAnswers()
    {
        fakehttp::Server moved;
        moved.route("GET", "/html/contents/uploadEditor.html", fakehttp::Reply::redirect("/html/v2/editor.html"));
        moved.route("GET", "/html/v2/editor.html",
                    fakehttp::Reply::text("<html><body><script>function getEditorData() { return '<p>v2</p>'; }"
                                          "</script></body></html>", 200, "text/html; charset=utf-8"));
        QVERIFY(moved.start());
        const auto editor = loadedEditorFrom(moved);
        QVERIFY(editor);
        QCOMPARE(editor->view.url(), QUrl(moved.url("/html/v2/editor.html")));
        const EditorAnswer answer = readAnswer(&editor->view);
        QVERIFY(answer.answered);
        QCOMPARE(answer.html, QStringLiteral("<p>v2</p>"));
    }

    void navigationStaysOnTheEditorPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        const QString editorUrl = server.url("/html/contents/uploadEditor.html");
        const int typed = QWebEnginePage::NavigationTypeTyped;
        const int link = QWebEnginePage::NavigationTypeLinkClicked;
        const int redirect = QWebEnginePage::NavigationTypeRedirect;
        QTest::newRow("editor") << editorUrl << typed << true << true;
        QTest::newRow("editor with fragment") << editorUrl + "#top" << link << true << true;
        QTest::newRow("blank page") << "about:blank" << typed << true << false;
        QTest::newRow("blank frame") << "about:blank" << link << false << true;
        QTest::newRow("same site other page") << server.url("/other.html") << link << true << false;
        QTest::newRow("redirect within the site") << server.url("/editor2.html") << redirect << true << true;
        QTest::newRow("redirect elsewhere") << "https://example.invalid/" << redirect << true << false;
        QTest::newRow("elsewhere") << "https://example.invalid/" << link << true << false;
        QTest::newRow("local file") << "file:///etc/passwd" << typed << true << false;
        QTest::newRow("frame of the site") << server.url("/html/contents/frame.html") << link << false << true;
        QTest::newRow("frame elsewhere") << "https://example.invalid/ad" << link << false << false;
    }

    void navigationStaysOnTheEditorPage()
    {
        QFETCH(QString, url);
        QFETCH(int, type);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        EditorPage page(QUrl(server.url("/html/contents/uploadEditor.html")));
        QCOMPARE(page.allowsNavigation(QUrl(url), QWebEnginePage::NavigationType(type), mainFrame), allowed);
    }

    // A link in inserted HTML opens nothing, in the view or in a new window.
    void linksInTheContentOpenNothing()
    {
        Editor editor;
        QVERIFY(waitForEditor(&editor.view));
        const QUrl editorUrl = editor.view.url();
        server.clearRequests();
        emit editor.object.editorDataChanged(
            QStringLiteral("<p><a id=\"same\" href=\"%1\">같은 창</a> <a id=\"blank\" href=\"%1\" target=\"_blank\">새 창</a></p>")
                .arg(server.url("/elsewhere")));
        QTRY_VERIFY(editorHtml(&editor.view).contains("같은 창"));
        runScript(editor.view.page(), QStringLiteral("window.location.href = '%1';").arg(server.url("/elsewhere")));
        runScript(editor.view.page(), QStringLiteral("window.open('%1');").arg(server.url("/elsewhere")));
        runScript(editor.view.page(), QStringLiteral(
            "document.getElementById('blank').dispatchEvent(new MouseEvent('click', {bubbles: true, ctrlKey: true}));"));
        QTest::qWait(500);
        QCOMPARE(editor.view.url(), editorUrl);
        QVERIFY(server.requestsTo("/elsewhere").isEmpty());
        QVERIFY(editorHtml(&editor.view).contains("같은 창")); // still the same document
    }
};

EDITOR_TEST_MAIN(EditorBridgeTest)

#include "tst_editorbridge.moc"
