#pragma once
// Standard reason phrases for the status line.
#include <QByteArray>

namespace fakehttp {
QByteArray reasonPhrase(int status);
}
