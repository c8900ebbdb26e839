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
