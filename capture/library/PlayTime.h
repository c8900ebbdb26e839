#pragma once

#include <cstdint>
#include <string>

namespace capture {

// "hh:mm:ss" of a position in microseconds; hours may take more than two
// digits. The unknown position (FFmpeg's AV_NOPTS_VALUE) gives "00:00:00".
std::string FormatPlayTime(std::int64_t positionUs);

} // namespace capture
