#pragma once
// Frame grabbing with FFmpeg: the facts of a video file, one frame at a
// random whole-second position written as JPEG, handed to a frame callback.
// Every grab opens, decodes and closes on its own; nothing is cached.

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;

namespace capture {

// (video path, frame file just written or "" when encoding failed, position
// in microseconds cut to its low 32 bits, position as play-time text)
using FrameCallback = void (*)(const char *videoPath, const char *framePath, int positionUs,
                               const char *playTime);

struct FFmpegWrapper {
    std::string frameFolder; // the frame folder followed by "/", or empty
    FrameCallback callback = nullptr;
};

struct VideoFileInfo {
    std::string formatName;   // container format's short name
    std::string durationText; // FormatPlayTime of durationUs
    std::string videoCodec;   // first video stream's codec; empty without one
    std::int64_t durationUs = 0;
    std::int64_t fileSize = 0;
    std::int64_t durationSecs = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Results of GrabRandomFrame.
enum GrabResult {
    GrabDone = 1,         // a frame was grabbed and handed to the encoder
    GrabFailed = 0,       // this attempt failed; try again
    GrabOpenFailed = -1,  // the file did not open or probe; try again after a wait
    GrabImpossible = -2,  // no decoder, or shorter than one second; stop
};

void InitFFmpegWrapper(FFmpegWrapper &state);
void SetFrameFolder(FFmpegWrapper &state, const std::string &folder);

VideoFileInfo GetVideoFileInfo(const char *videoPath);
// avformat_open_input for a file on disk only: a path that names a network
// or device protocol ("http://…", "pipe:…") is refused instead of waiting on
// a peer without a bound.
int OpenLocalMediaInput(AVFormatContext **input, const char *path);
int GrabRandomFrame(FFmpegWrapper &state, const char *videoPath);
bool DecodeOneFrame(AVFormatContext *input, AVCodecContext *decoder, int streamIndex, AVFrame *picture);
int SaveFrameAsJpeg(const AVCodecContext *decoder, const AVFrame *picture, const FFmpegWrapper &state,
                    const char *videoPath, std::int64_t positionUs);

// The file name of a frame: frame folder text, "_frame", position, ".jpg".
std::string FrameFileName(const FFmpegWrapper &state, std::int64_t positionUs);

// Whole seconds from 1 to the smaller of secs - 1 and 32767 (1 when secs is
// 1 or 2), in microseconds, from a value of the 15-bit generator.
std::int64_t PositionForRandom(int random15, int secs);

} // namespace capture
