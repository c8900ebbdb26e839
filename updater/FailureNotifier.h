#pragma once
// The updater's modal critical message boxes (only an OK button; the call
// returns when the box was dismissed). In the test build a recorder can take
// the title and text instead, so that a test reads them rather than hang on
// a modal box; the shipped program always shows the box.

#include <QString>

#ifdef UPDATER_TEST_HOOKS
#include <functional>
#endif

class QWidget;

namespace failurenotifier {

void critical(QWidget *parent, const QString &title, const QString &text);

#ifdef UPDATER_TEST_HOOKS
using Recorder = std::function<void(const QString &title, const QString &text)>;
// In-process tests install a recorder; an empty one restores the boxes.
void setRecorder(Recorder recorder);
// Appends each box to `path` as one JSON line {"title":…,"text":…} instead
// of showing it (the test program reads the path from its settings file).
void setRecordFile(const QString &path);
#endif

} // namespace failurenotifier
