#pragma once
// Stands in for the modal critical message boxes of the updater. A box is
// shown and waited for, unless a recorder is installed: then the title and
// text are handed to it instead, so that tests read them rather than hang
// on a modal box.

#include <QString>
#include <functional>

class QWidget;

namespace failurenotifier {

using Recorder = std::function<void(const QString &title, const QString &text)>;

// In-process tests install a recorder; an empty one restores the boxes.
void setRecorder(Recorder recorder);
// Appends each box to `path` as one JSON line {"title":…,"text":…} instead
// of showing it (set by the updater's main from the installation's settings).
void setRecordFile(const QString &path);

// Critical box with only an OK button; returns when it was dismissed.
void critical(QWidget *parent, const QString &title, const QString &text);

} // namespace failurenotifier
