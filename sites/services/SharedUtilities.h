#pragma once
// Small helpers shared by the site controls, the uploader's windows and the
// upload handler. They hold no state.

#include "CommandLine.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QAbstractButton;

// Starts `program` with the Windows command-line text `arguments`, without
// waiting for it: through the elevation program of config.ini when the
// caller is not root and cannot write the program's folder or its own, else
// directly. Returns whether the program (or the elevation program) started;
// callers may ignore it.
bool runElevated(const QString &program, const QString &arguments);

// runElevated with each argument quoted by quoteArgument, joined by blanks.
bool startElevated(const QString &program, const QStringList &arguments);

// Quotes one argument by the Windows command-line rule, so that the started
// program's argument parser gets it back unchanged.
using platform::quoteArgument;

// "1023Bytes", "1.00KB", "0.98MB", ...: the boundaries are 1000 of the
// smaller unit.
QString formatSize(quint64 bytes);

// Shows the image as the button's only content, without a border.
void setButtonImage(QAbstractButton *button, const QString &imagePath, bool zeroMargins);

// A modal alert with one button; returns when the user has pressed it.
void showAlert(const QString &message);

// True for an existing regular file whose suffix names a video format.
bool isVideoFile(const QString &path);

// Waits in a local event loop; events of the whole program are delivered.
void waitMs(int milliseconds);

// Removes everything inside the folder, retrying locked entries once a
// second; the folder itself stays. Symbolic links are removed, never followed.
void clearFolder(const QString &folderPath);
