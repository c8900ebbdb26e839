#include "ProcessState.h"

namespace capture {
namespace {
FFmpegWrapper initialWrapper()
{
    FFmpegWrapper wrapper;
    InitFFmpegWrapper(wrapper);
    return wrapper;
}
} // namespace

// Defined in load order: the probe, the grabber's state, then the overlay list.
CMediaProbe g_mediaProbe;
std::string g_outputFolder;
FFmpegWrapper g_ffmpegWrapper = initialWrapper();
std::vector<std::string> g_overlayFiles;

} // namespace capture
