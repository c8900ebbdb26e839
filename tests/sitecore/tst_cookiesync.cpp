// Copying the site's cookies into the default web-engine profile.
#include "FakeSiteControl.h"

#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

namespace {

// The cookie is not taken from a reply, so nothing fills in its domain and path. Both must be set
// here for the jar to match it to a site address.
QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, const QString &domain)
{
    QNetworkCookie result(name, value);
    result.setDomain(domain);
    result.setPath(QStringLiteral("/"));
    return result;
}

// Names of the cookies the default profile's store reports as added.
class StoreWatcher {
public:
    StoreWatcher()
    {
        // The default profile outlives each watcher. Making context the receiver ends the
        // connection when the watcher goes, so the lambda can't write to a destroyed list.
        QObject::connect(QWebEngineProfile::defaultProfile()->cookieStore(),
                         &QWebEngineCookieStore::cookieAdded, &context,
                         [this](const QNetworkCookie &added) { names << added.name(); });
    }
    QObject context;
    QList<QByteArray> names;
};

} // namespace

// The tests share the default profile, so cookies copied by one remain for the next. Each test
// creates its watcher just before the copy and compares only the names added from then on.
class CookieSyncTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Starts the web engine before any timing is measured.
        QWebEnginePage page;
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral("<p>x</p>"));
        QVERIFY(loaded.wait(20000));
        // Deletion runs asynchronously in the engine. The pause lets it finish before a test
        // starts to watch the store.
        QWebEngineProfile::defaultProfile()->cookieStore()->deleteAllCookies();
        QTest::qWait(200);
    }

    void noCookieForTheSiteReturnsAtOnce()
    {
        FakeSiteControl control(QStringLiteral("http://127.0.0.1:8001/"));
        control.cookieJar()->insertCookie(cookie("other", "1", QStringLiteral("localhost")));
        StoreWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        control.syncCookiesToWebEngine();
        // With nothing to copy there is no confirmation to wait for. The later pause gives a
        // wrongly copied cookie time to be reported.
        QVERIFY(clock.elapsed() < 500);
        QTest::qWait(100);
        QVERIFY(watcher.names.isEmpty());
    }

    void siteCookiesAreCopied()
    {
        FakeSiteControl control(QStringLiteral("http://127.0.0.1:8002/"));
        control.cookieJar()->insertCookie(cookie("SID", "abc", QStringLiteral("127.0.0.1")));
        control.cookieJar()->insertCookie(cookie("lang", "ko", QStringLiteral("127.0.0.1")));
        control.cookieJar()->insertCookie(cookie("elsewhere", "1", QStringLiteral("localhost")));
        StoreWatcher watcher;
        control.syncCookiesToWebEngine();
        // The names are sorted because the order of copying is not part of the check. There is no
        // pause before this, so the copy must not return until the store has reported both
        // cookies.
        std::sort(watcher.names.begin(), watcher.names.end());
        QCOMPARE(watcher.names, (QList<QByteArray>{"SID", "lang"}));
    }

    // The store never confirms a cookie it rejects; the copy waits a bounded
    // time for it and goes on with the next one.
    void anUnconfirmedCookieDoesNotHoldTheCopy()
    {
        FakeSiteControl control(QStringLiteral("http://127.0.0.1:8003/"));
        control.cookieJar()->insertCookie(cookie("", "", QStringLiteral("127.0.0.1")));
        control.cookieJar()->insertCookie(cookie("after", "1", QStringLiteral("127.0.0.1")));
        StoreWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        control.syncCookiesToWebEngine();
        // The lower bound, less 100 ms for timer tolerance, proves that the copy really waited for
        // the nameless cookie. The upper bound leaves room for one such wait, as "after" is
        // confirmed normally.
        QVERIFY(clock.elapsed() >= IKxControl::cookieConfirmTimeoutMs - 100);
        QVERIFY(clock.elapsed() < IKxControl::cookieConfirmTimeoutMs + 3000);
        QTest::qWait(100);
        QCOMPARE(watcher.names, QList<QByteArray>{"after"});
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before the
    // application object exists. QTEST_MAIN creates that object itself, hence the hand-written
    // main.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CookieSyncTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cookiesync.moc"
