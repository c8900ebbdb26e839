#include "GrabLoop.h"

#include "Diagnostics.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace capture {
namespace {
constexpr auto kGrabWait = std::chrono::milliseconds(200);
constexpr auto kOpenFailureWait = std::chrono::milliseconds(900);
} // namespace

int GrabFrames(FFmpegWrapper &state, const char *videoPath, int count)
{
    // Failed grabs are bounded, so a file that probes but never decodes ends
    // with the frames it gave instead of running until its caller gives up.
    const int failureLimit = std::max(kMinFailedGrabs, count);
    int grabbed = 0, failed = 0;
    while (grabbed < count) {
        std::this_thread::sleep_for(kGrabWait);
        const int result = GrabRandomFrame(state, videoPath);
        if (result == GrabDone) {
            ++grabbed;
            continue;
        }
        if (result == GrabImpossible)
            break;
        if (result == GrabOpenFailed)
            std::this_thread::sleep_for(kOpenFailureWait);
        if (++failed >= failureLimit) {
            ReportNote("Capture: too many failed grabs; going on with the frames captured so far");
            break;
        }
    }
    return grabbed;
}

} // namespace capture
