#pragma once
// The video probe: a coarse resolution class at once, the facts of the file
// kept by the caller's file number until they are reported to the Morlith
// video-info service.

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVCodecContext;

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

// An input opened for probing, with a codec context (and, where one could
// be opened, a decoder) per stream. Closing closes the decoders, then the input.
struct MediaFile {
    MediaFile() = default;
    ~MediaFile();
    MediaFile(const MediaFile &) = delete;
    MediaFile &operator=(const MediaFile &) = delete;
    AVFormatContext *input = nullptr;
    std::vector<AVCodecContext *> codecs; // by stream index; null where none could be made
};

// 0 with file opened, or FFmpeg's negative error code from opening the input.
int OpenMediaFile(const char *path, MediaFile &file);

// 2 for a width of 1000 or more, 4 for 0 or less, else 1.
int ClassifyWidth(int width);
// The resolution class: 3 from 1600 on, else ClassifyWidth.
int ResolutionClass(int width);
// Average frame rate rounded to a whole number; 0 when a part is 0.
int RoundedFrameRate(int num, int den);
// Display aspect ratio "w:h" from the picture size and the sample aspect ratio.
std::string DisplayRatio(int width, int height, int sarNum, int sarDen);

// Letters and digits kept, white space as "+", every other byte as "%XX".
std::string UrlEncode(const std::string &text);

// The JSON documents of a report, each one line with a line feed.
std::string VideoInfoDocument(const VideoInfoEntry &entry);
std::string VideoInfoFailureDocument(const VideoInfoEntry &entry);

class CMediaProbe {
public:
    CMediaProbe() = default;
    CMediaProbe(const CMediaProbe &) = delete;
    CMediaProbe &operator=(const CMediaProbe &) = delete;

    // Probes videoPath into the entry of fileNo (a new one with bbsNo when
    // there is none; fileNo 0 is probed but not kept). width receives the
    // width of the last video stream. False when the file did not open or
    // has no known duration.
    bool ProbeVideoInfo(const char *videoPath, std::int64_t fileNo, int *width, std::int64_t bbsNo);
    // Reports the entry of fileNo (up to five tries) and forgets it.
    void SendVideoInfoFeedback(std::int64_t fileNo);

    // A copy of the entry kept for fileNo; false when there is none.
    bool Entry(std::int64_t fileNo, VideoInfoEntry &entry) const;
    std::size_t PendingCount() const;

private:
    mutable std::mutex m_lock; // guards the table, held for a whole probe or report
    std::list<std::unique_ptr<VideoInfoEntry>> m_pending;
};

void PostVideoInfo(const VideoInfoEntry &entry);
void PostVideoInfoFailure(const VideoInfoEntry &entry);

} // namespace capture
