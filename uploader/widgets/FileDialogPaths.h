#pragma once
// The paths a file dialog returns, as the pages take them.

#include <QStringList>

// When a dialog returns two or more paths and the second contains the first
// (the folder the selection was made in, say), the first is dropped.
QStringList withoutEnclosingFirst(QStringList paths);
