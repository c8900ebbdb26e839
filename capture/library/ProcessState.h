#pragma once
// The library's process-wide state, shared by all exports without a lock
// (the exports serve one thread at a time), except the probe's table of
// pending results, which has a lock of its own.

#include "FFmpegWrapper.h"
#include "MediaProbe.h"

#include <string>
#include <vector>

namespace capture {

extern CMediaProbe g_mediaProbe;                // pending video-information results
extern std::string g_outputFolder;               // receives contact sheets
extern FFmpegWrapper g_ffmpegWrapper;            // frame folder and frame callback
extern std::vector<std::string> g_overlayFiles;  // overlay files of the current capture

} // namespace capture
