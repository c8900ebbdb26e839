#pragma once
// The video probe: a coarse resolution class at once, the facts of the file
// kept by the caller's file number until they are reported to the Morlith
// video-info service.

#include "FFmpegOwners.h"
#include "VideoInfoReport.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace capture {

// An input opened for probing, with a codec context (and, where one could
// be opened, a decoder) per stream. The codecs are declared after the input,
// so the decoders close first, then the input.
struct MediaFile {
    Input input;
    std::vector<Codec> codecs; // by stream index; null where none could be made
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

} // namespace capture
