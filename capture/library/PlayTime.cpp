#include "PlayTime.h"

#include <cstdio>

extern "C" {
#include <libavutil/avutil.h>
}

namespace capture {

std::string FormatPlayTime(std::int64_t positionUs)
{
    if (positionUs == AV_NOPTS_VALUE)
        return "00:00:00";
    // Whole seconds as a 32-bit count, as the play-time text has always shown them.
    const auto s = static_cast<std::int32_t>(positionUs / 1000000);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

} // namespace capture
