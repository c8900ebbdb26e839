#pragma once
// The report of a probed video to the Morlith video-info service: the facts
// kept for a file, their JSON document and its sending as a form POST.

#include <chrono>
#include <cstdint>
#include <string>

namespace capture {

inline constexpr const char *kVideoInfoPath = "/rqdv/video_info.php";
inline constexpr int kReportTries = 5;
inline constexpr auto kReportPause = std::chrono::milliseconds(100);

struct VideoInfoEntry {
    std::int64_t fileNo = 0;
    std::int64_t bbsNo = 0;
    bool ok = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fps = 0;
    std::int32_t duration = 0;
    std::string videoCodec;
    std::string audioCodec;
    std::string videoRatio;
    std::string format;
};

// Letters and digits kept, white space as "+", every other byte as "%XX".
std::string UrlEncode(const std::string &text);

// The JSON documents of a report, each one line with a line feed.
std::string VideoInfoDocument(const VideoInfoEntry &entry);
std::string VideoInfoFailureDocument(const VideoInfoEntry &entry);

// Sends the document of the entry (or of its failure), up to kReportTries
// times with kReportPause between, until the reply holds "ok".
void PostVideoInfo(const VideoInfoEntry &entry);
void PostVideoInfoFailure(const VideoInfoEntry &entry);

} // namespace capture
