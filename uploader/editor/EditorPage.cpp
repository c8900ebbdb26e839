#include "EditorPage.h"

#include <QDebug>

namespace {
QUrl withoutFragment(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment);
}
} // namespace

EditorPage::EditorPage(const QUrl &editorUrl, QObject *parent)
    : QWebEnginePage(parent), editor(editorUrl)
{
    connect(this, &QWebEnginePage::loadStarted, this, [this] { loaded = false; });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loaded = ok && withoutFragment(url()) == withoutFragment(editor);
    });
}

bool EditorPage::allowsNavigation(const QUrl &url, bool isMainFrame) const
{
    if (url.scheme() == QLatin1String("about"))
        return true;
    if (isMainFrame)
        return withoutFragment(url) == withoutFragment(editor);
    // The editor's own frames come from its own site.
    return url.scheme() == editor.scheme() && url.host() == editor.host() && url.port() == editor.port();
}

bool EditorPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    if (allowsNavigation(url, isMainFrame))
        return true;
    qInfo() << "editor: navigation refused:" << url.toDisplayString();
    return false;
}

QWebEnginePage *EditorPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    return nullptr;
}
