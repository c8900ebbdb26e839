#pragma once
// Permission bits of an installed file. The manifest carries no modes, so a
// file that replaces an installed one keeps the replaced file's bits, and a
// new file takes the installation folder's read and write bits, plus its
// execute bits when the file is a program: run after the update, or starting
// with an ELF or "#!" header.

#include <QFileDevice>
#include <QString>

bool looksExecutable(const QString &path);

QFileDevice::Permissions newFileMode(const QString &installDir, const QString &file, bool runAfterUpdate);
