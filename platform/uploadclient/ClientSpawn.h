#pragma once
// Starting an upload client with its standard input on a socket of ours, and
// letting it go. The client is started detached (a grandchild in a session
// of its own), so it is never waited for and outlives the program that
// started it; it learns of the end of its work by the end of its input.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace uploadclient {

// Starts `program` with `arguments`; its standard output and error are the
// caller's. Returns our end of the client's standard input (close-on-exec),
// or -1 with the reason in `error` when the program could not be executed.
int spawnClient(const QString &program, const QStringList &arguments, QString *error);

// Writes what is left for the client and closes our end of its input. When
// the client has not taken everything yet, a detached helper process writes
// the rest, so the caller neither waits nor loses a call by ending.
void releaseClientInput(int fd, const QByteArray &rest);

} // namespace uploadclient
