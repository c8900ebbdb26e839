#pragma once
// Points every key of the [hosts] group of a config.ini at one origin. The
// rest of an existing file (other groups, comments) is kept as it is.

#include <QString>
#include <QStringList>

// Keys of the [hosts] group known to the implementation settings.
QStringList knownHostKeys();

// Returns false with `error` set when the file cannot be read or written.
bool writeHostsConfig(const QString &path, const QString &origin, const QStringList &keys,
                      QString *error);
