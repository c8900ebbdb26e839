#pragma once
// The stand-in site's editor page on a local server (EditorPageFixture.h),
// and helpers that run script in a view and wait for its editor page to be
// ready.

#include "EditorBridge.h"
#include "EditorPage.h"
#include "EditorPageFixture.h"
#include "WebObject.h"

#include <QApplication>

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace editortest {

// Serves the stand-in routes and points the Tarvex host at them.
inline bool startEditorSite(fakehttp::Server &server)
{
    StandinContext context;
    return editorpage::startSite(server, context);
}

// Runs `script` in the page's main world and returns its result.
inline QVariant runScript(QWebEnginePage *page, const QString &script, int timeoutMs = 10000)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, 0, [&](const QVariant &value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return result;
}

// True once the editor page has loaded and taken "webObj" from its channel.
inline bool waitForEditor(QWebEngineView *view, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        auto *page = qobject_cast<EditorPage *>(view->page());
        if (page && page->isEditorLoaded()
            && runScript(page, QStringLiteral("webObj !== null && typeof webObj === 'object'")).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}

inline QString editorHtml(QWebEngineView *view)
{
    return runScript(view->page(), QStringLiteral("getEditorData();")).toString();
}

// The program replaces the page's content; true once the page shows it.
inline bool showInEditor(WebObject *object, QWebEngineView *view, const QString &html, int timeoutMs = 10000)
{
    emit object->editorDataChanged(html);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (editorHtml(view) == html)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// What editorbridge::readEditorHtml reports for the view.
struct EditorAnswer {
    bool called = false;
    bool answered = false;
    QString html;
};

inline EditorAnswer readAnswer(QWebEngineView *view, int timeoutMs = 10000)
{
    EditorAnswer answer;
    editorbridge::readEditorHtml(view, [&answer](bool ok, QString html) {
        answer.called = true;
        answer.answered = ok;
        answer.html = html;
    });
    QElapsedTimer clock;
    clock.start();
    while (!answer.called && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return answer;
}

} // namespace editortest

// main() of an editor test: web engine set up, the uploader's settings store.
#define EDITOR_TEST_MAIN(TestClass)                                   \
    int main(int argc, char **argv)                                   \
    {                                                                 \
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);       \
        QApplication::setOrganizationName(QStringLiteral("Tarvex"));  \
        QApplication::setApplicationName(QStringLiteral("yomdar"));   \
        QApplication app(argc, argv);                                 \
        TestClass test;                                               \
        return QTest::qExec(&test, argc, argv);                       \
    }
