#pragma once
// The web page of a description editor. It shows only the site's editor
// page: links and scripts inside the edited HTML open nothing, neither in
// the view nor in a new window.

#include <QUrl>
#include <QWebEnginePage>

class EditorPage : public QWebEnginePage {
    Q_OBJECT
public:
    EditorPage(const QUrl &editorUrl, QObject *parent = nullptr);

    QUrl editorUrl() const { return editor; }
    // True once a page of the editor's site has finished loading
    // successfully in the view, until the next load starts.
    bool isEditorLoaded() const { return loaded; }

    // Whether a navigation stays within the editor page: the page itself,
    // a redirect within its site before its first load has finished (a
    // script's navigation also counts as a redirect, so none later), and
    // frames of its site or blank frames.
    bool allowsNavigation(const QUrl &url, NavigationType type, bool isMainFrame) const;

signals:
    // The main frame shows something other than the editor page after all
    // (a blank page, which the engine commits without asking).
    void leftEditor();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QUrl editor;
    bool loaded = false;
    bool firstLoadDone = false;
};
