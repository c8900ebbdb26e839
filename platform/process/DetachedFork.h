#pragma once
// The double fork under every detached start: the work runs in a grandchild
// in a session of its own, which belongs to no one (init reaps it), so it is
// never waited for and outlives the caller.

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

// Forks twice and runs `work` in the grandchild; the intermediate child ends
// at once, so waiting for it is immediate. Only async-signal-safe calls may
// run inside `work`; the grandchild ends when `work` returns. Returns whether
// the grandchild was forked; when the first fork fails, its errno is left in
// `*forkError` (when given), otherwise 0.
template <typename Work>
bool runDetached(Work work, int *forkError = nullptr)
{
    if (forkError)
        *forkError = 0;
    const pid_t child = fork();
    if (child < 0) {
        if (forkError)
            *forkError = errno;
        return false;
    }
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        work();
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform
