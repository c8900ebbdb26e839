#pragma once
// Shared set-up of the upload-view tests: a WebEngine-ready application, the
// stand-in site (its editor page above all) on a local fake server, clean
// settings, and helpers to add items and reach the page's widgets.

#include "ContentData.h"

#include <QApplication>
#include <QSharedPointer>
#include <QString>
#include <QTest>
#include <functional>

class ContentDetailEditor;
class ContentTitleView;
class QPushButton;
class UploadView;

namespace uploadviewfixture {

// Call before the QApplication is made.
void prepareApplication();
// Starts the stand-in site once and points the Tarvex host at it.
QString standinOrigin();
// The stand-in's data folder (registrations, images).
QString standinDataDir();
// The stand-in's demo seller account.
QString standinUser();
QString standinPassword();
// Empties the settings store.
void clearSettings();

QPushButton *button(UploadView &view, const char *objectName);
ContentDetailEditor *editor(UploadView &view);
// Appends an item with this title and body; the first one becomes current
// once the event loop ran and is open in the editor, as the program leaves it.
QSharedPointer<CONTENT_DATA> addItem(UploadView &view, const QString &title,
                                     const QString &body = QStringLiteral("<p>본문</p>"));
// Runs the event loop once; when an item is open, waits until the editor page
// is ready and shows it.
void settle(UploadView &view);
// Closes the item open in the editor: a path the program does not take, for
// the tests that look at the run without the editor's save.
void closeEditor(UploadView &view);
// Waits until the detail editor's page holds its channel object and `text`
// in its HTML.
bool waitForEditorText(UploadView &view, const QString &text, int timeoutMs = 20000);
// The same with a test of the page's HTML.
bool waitForEditorPage(UploadView &view, const std::function<bool(const QString &)> &accepts,
                       int timeoutMs = 20000);
// Titles of the rows, in order, and which rows are checked.
QStringList titles(UploadView &view);
QList<bool> checks(UploadView &view);

} // namespace uploadviewfixture

// main() of an upload-view test: a UTF-8 locale and the application
// prepared before it is made.
#define UPLOADVIEW_TEST_MAIN(TestClass)                     \
    int main(int argc, char *argv[])                        \
    {                                                       \
        qputenv("LC_ALL", "C.UTF-8");                       \
        uploadviewfixture::prepareApplication();            \
        QApplication app(argc, argv);                       \
        TestClass test;                                     \
        return QTest::qExec(&test, argc, argv);             \
    }
