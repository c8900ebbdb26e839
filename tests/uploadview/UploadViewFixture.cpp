/*
 * Drives an UploadView from tests against a fake local site and reads back what the view and its
 * editor page show. The site, its data folder and its context are shared by the whole process and
 * set up by the first call that needs the origin. Items go in through addItem, which settles the
 * view before it returns. The editor page answers scripts asynchronously, so the waiting helpers
 * keep the event loop running while they poll it.
 */
#include "UploadViewFixture.h"

#include "ContentDetailEditor.h"
#include "ContentTitleView.h"
#include "EditorPageFixture.h"
#include "FakeHttpServer.h"
#include "HtmlSanitizer.h"
#include "UploadView.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>

namespace uploadviewfixture {

// Call before the application object exists: Qt requires the context-sharing attribute by then.
// The two names also select the store that clearSettings empties.
void prepareApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {
fakehttp::Server *server = nullptr;
QTemporaryDir *data = nullptr;
StandinContext standin;
bool started = false;
} // namespace

// The folder pointer is null until the site has been set up, hence the call to standinOrigin
// first.
QString standinDataDir()
{
    standinOrigin();
    return data->path();
}

QString standinUser()
{
    return standin.userId;
}

QString standinPassword()
{
    return standin.password;
}

// A non-null server means the start was already tried, so a failed start is not repeated and later
// calls also return an empty string.
QString standinOrigin()
{
    if (!server) {
        server = new fakehttp::Server;
        data = new QTemporaryDir;
        standin.dataDir = data->path();
        started = editorpage::startSite(*server, standin);
    }
    return started ? server->origin() : QString();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

QPushButton *button(UploadView &view, const char *objectName)
{
    return view.findChild<QPushButton *>(QLatin1String(objectName));
}

ContentDetailEditor *editor(UploadView &view)
{
    return view.findChild<ContentDetailEditor *>(QStringLiteral("contentSetDataBody"));
}

void settle(UploadView &view)
{
    QCoreApplication::processEvents();
    QTest::qWait(1);
    // The run's save asks the editor page for the open item, so the page is
    // ready and shows that item first, as it is for a user who presses the
    // register button.
    const QSharedPointer<CONTENT_DATA> open =
        editor(view)->currentItem() ? contentFromVariant(editor(view)->currentItem()->data(ContentDataRole))
                                    : QSharedPointer<CONTENT_DATA>();
    // The page shows the item cleaned, so only that it shows something (when
    // the cleaned body is not empty) is looked for.
    if (open) {
        // If the cleaned body is blank, whatever the page holds is accepted and the wait ends as
        // soon as the page is ready.
        const bool showsSomething = !htmlsanitizer::clean(open->body).trimmed().isEmpty();
        QVERIFY(waitForEditorPage(view, [showsSomething](const QString &html) {
            return !showsSomething || !html.trimmed().isEmpty();
        }));
    }
}

void closeEditor(UploadView &view)
{
    editor(view)->setItem(nullptr);
}

// The text is looked for in the HTML the page returns, so markup inside a phrase breaks the match.
bool waitForEditorText(UploadView &view, const QString &text, int timeoutMs)
{
    return waitForEditorPage(view, [&text](const QString &html) { return html.contains(text); }, timeoutMs);
}

bool waitForEditorPage(UploadView &view, const std::function<bool(const QString &)> &accepts, int timeoutMs)
{
    auto *page = view.findChild<QWebEngineView *>(QStringLiteral("contentEditor"));
    if (!page)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QString html;
        bool answered = false;
        bool ready = false;
        // Nothing counts before the page holds its channel object.
        page->page()->runJavaScript(
            QStringLiteral("typeof getEditorData === 'function' && typeof webObj === 'object' && webObj !== null"
                           " ? String(getEditorData()) : null"),
            [&](const QVariant &result) {
                // The script gives null until the page is ready, which is no string; an empty
                // editor gives an empty string and counts as ready.
                ready = result.type() == QVariant::String;
                html = result.toString();
                answered = true;
            });
        // Waits up to 500 x 10 ms, about 5 s, for one answer. The timeout is checked only between
        // rounds, so a 1000 ms wait can last longer.
        for (int i = 0; i < 500 && !answered; ++i)
            QTest::qWait(10);
        if (ready && accepts(html))
            return true;
        QTest::qWait(100);
    }
    return false;
}

QSharedPointer<CONTENT_DATA> addItem(UploadView &view, const QString &title, const QString &body)
{
    auto content = QSharedPointer<CONTENT_DATA>::create();
    content->title = title;
    content->body = body;
    content->mainCateName = QStringLiteral("영화");
    content->subCateName = QStringLiteral("액션");
    view.appendContent(content);
    settle(view);
    return content;
}

QStringList titles(UploadView &view)
{
    QStringList result;
    for (int row = 0; row < view.contents()->rowCount(); ++row)
        result << view.contentAt(row)->title;
    return result;
}

// Index n here is the same row as index n in titles().
QList<bool> checks(UploadView &view)
{
    QList<bool> result;
    for (int row = 0; row < view.contents()->rowCount(); ++row)
        result << view.titleViewAt(row)->isChecked();
    return result;
}

} // namespace uploadviewfixture
