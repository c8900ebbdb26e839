#include "EditorPage.h"

#include <QDebug>

namespace {
QUrl withoutFragment(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

// port() is -1 when the URL names none, so an explicit :443 differs from an omitted port.
bool sameSite(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}
} // namespace

EditorPage::EditorPage(const QUrl &editorUrl, QObject *parent)
    : QWebEnginePage(parent), editor(editorUrl)
{
    connect(this, &QWebEnginePage::loadStarted, this, [this] { loaded = false; });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loaded = ok && sameSite(url(), editor);
        firstLoadDone = true;
    });
    // The engine commits a blank page without asking acceptNavigationRequest:
    // such a page is undone once it is there.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (!firstLoadDone || allowsNavigation(url, NavigationTypeTyped, true))
            return;
        qInfo() << "editor: left for" << url.toDisplayString() << "- the editor page is loaded again";
        emit leftEditor();
    });
}

bool EditorPage::allowsNavigation(const QUrl &url, NavigationType type, bool isMainFrame) const
{
    // A blank frame is harmless; a blank main frame would take the editor
    // away and leave every later save without a page to read.
    if (!isMainFrame && url.scheme() == QLatin1String("about"))
        return true;
    if (isMainFrame && (type != NavigationTypeRedirect || firstLoadDone))
        return withoutFragment(url) == withoutFragment(editor);
    // A redirect of the page's own load, and the page's frames, stay on its site.
    return sameSite(url, editor);
}

bool EditorPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (allowsNavigation(url, type, isMainFrame))
        return true;
    qInfo() << "editor: navigation refused:" << url.toDisplayString();
    return false;
}

QWebEnginePage *EditorPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    // With no page returned, the requested window is not opened.
    return nullptr;
}
