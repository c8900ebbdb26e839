#pragma once
// Waits a fixed time when it leaves its scope, on every path out of the
// scope, exceptions included; the wait runs a local event loop (waitMs).

#include "SharedUtilities.h"

#include <QElapsedTimer>

class ScopedWait {
public:
    explicit ScopedWait(int milliseconds) : milliseconds(milliseconds) {}
    // A coarse timer may end a wait a little early; the wait is repeated for
    // the rest, so the pause is never shorter than asked.
    ~ScopedWait()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        for (qint64 left = milliseconds; left > 0; left = milliseconds - elapsed.elapsed())
            waitMs(int(left));
    }
    ScopedWait(const ScopedWait &) = delete;
    ScopedWait &operator=(const ScopedWait &) = delete;

private:
    int milliseconds;
};
