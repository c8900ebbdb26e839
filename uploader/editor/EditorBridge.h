#pragma once
// What every description editor does alike: its view shows the site's
// editor page with a WebObject published as "webObj", and the program reads
// the page's HTML back through getEditorData().

#include <QString>
#include <QUrl>
#include <functional>

class QObject;
class QWebEngineView;
class WebObject;

namespace editorbridge {

// "/html/contents/uploadEditor.html" on the Tarvex host.
QUrl editorPageUrl();

// Gives the view an EditorPage, refuses drops, switches the context menu
// off, loads the editor page and publishes `object` as "webObj" on a new
// channel whose Qt parent is `channelParent`.
void attachEditor(QWebEngineView *view, WebObject *object, QObject *channelParent);

// The page's HTML with every "<p><br></p>" removed.
QString cleanEditorHtml(const QString &html);

// Runs "getEditorData();" in the view's page. `answered` runs later on the
// GUI thread with whether the editor page was loaded and answered with a
// string, and the cleaned HTML (empty when it did not).
void readEditorHtml(QWebEngineView *view, std::function<void(bool answered, QString html)> answered);

} // namespace editorbridge
