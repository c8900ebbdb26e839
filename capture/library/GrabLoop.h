#pragma once
// The grab loop shared by the captures: frames at random positions until
// enough were grabbed, the file cannot give any, or too many grabs failed.

#include "FFmpegWrapper.h"

namespace capture {

// Failed grabs allowed in one capture (at least this many, or the number of
// frames asked for when that is larger).
inline constexpr int kMinFailedGrabs = 8;

// Waits 200 ms before each grab and another 900 ms after a failed open.
// Returns the number of frames grabbed.
int GrabFrames(FFmpegWrapper &state, const char *videoPath, int count);

} // namespace capture
