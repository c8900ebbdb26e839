#include "EditorBridge.h"

#include "EditorPage.h"
#include "ImplementationConfig.h"
#include "WebObject.h"

#include <QPointer>
#include <QWebChannel>
#include <QWebEngineView>

namespace editorbridge {

QUrl editorPageUrl()
{
    return ImplementationConfig::instance().url(ImplementationConfig::Tarvex,
                                                QStringLiteral("/html/contents/uploadEditor.html"));
}

void attachEditor(QWebEngineView *view, WebObject *object, QObject *channelParent)
{
    auto *page = new EditorPage(editorPageUrl(), view);
    view->setPage(page);
    view->setAcceptDrops(false);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *channel = new QWebChannel(channelParent);
    channel->registerObject(QStringLiteral("webObj"), object);
    page->setWebChannel(channel);
    // Back to the editor page, on a fresh channel: the new page's client
    // then takes the object anew, and the owner shows its content again.
    QObject::connect(
        page, &EditorPage::leftEditor, page,
        [page, object] {
            QWebChannel *old = page->webChannel();
            old->deregisterObject(object);
            auto *fresh = new QWebChannel(old->parent());
            fresh->registerObject(QStringLiteral("webObj"), object);
            page->setWebChannel(fresh);
            old->deleteLater();
            page->load(page->editorUrl());
        },
        Qt::QueuedConnection); // not inside the engine's own commit
    view->load(page->editorUrl());
}

QString cleanEditorHtml(const QString &html)
{
    QString cleaned = html;
    cleaned.remove(QStringLiteral("<p><br></p>"));
    return cleaned;
}

void readEditorHtml(QWebEngineView *view, std::function<void(bool answered, QString html)> answered)
{
    auto *page = qobject_cast<EditorPage *>(view->page());
    const bool loaded = page && page->isEditorLoaded();
    QPointer<QWebEnginePage> guard(view->page());
    // The channel holds the program's replace and insert signals back for up
    // to 50 ms (they notify properties), while a script runs at once: send
    // what is held first, so that the page is asked for its HTML only after
    // it has the content the program last gave it.
    if (QWebChannel *channel = view->page()->webChannel(); channel && !channel->blockUpdates()) {
        channel->setBlockUpdates(true);
        channel->setBlockUpdates(false);
    }
    view->page()->runJavaScript(
        QStringLiteral("getEditorData();"), 0,
        [guard, loaded, answered](const QVariant &result) {
            // A page that had not loaded, or that has no getEditorData(),
            // gives no answer worth storing.
            const bool isText = result.userType() == QMetaType::QString;
            if (!guard || !loaded || !isText) {
                answered(false, QString());
                return;
            }
            answered(true, cleanEditorHtml(result.toString()));
        });
}

} // namespace editorbridge
