#pragma once
// The capture behind vktGetSnapShot: frames at random positions, a copy of
// each with its play time drawn on it, and a contact sheet of the copies
// with five lines about the file above them.

#include "FFmpegWrapper.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace capture {

inline constexpr int kHeaderHeight = 120;
inline constexpr int kGap = 5;
inline constexpr int kMinSheetWidth = 700;
inline constexpr int kMaxFrameCount = 32767;

struct SheetGeometry {
    int thumbWidth = 0;
    int thumbHeight = 0;
    int width = 0;
    int height = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// Layout of a columns x rows sheet for a video of the given size; none when
// the counts are not positive, the video has no size or a side would exceed
// what a JPEG can hold.
std::optional<SheetGeometry> ComputeSheetGeometry(int columns, int rows, int videoWidth, int videoHeight);

// Top left corners of the thumbnails, row by row.
std::vector<Point> ThumbnailOrigins(int columns, int rows, const SheetGeometry &geometry);

// Frames to capture for columns x rows: 0 when either count is not positive
// or the product exceeds kMaxFrameCount.
int FrameCount(int columns, int rows);

// Layout of the sheet for the overlays a capture made: the columns and rows
// asked for, or one column with a row per overlay when fewer were made.
void ChooseSheetLayout(int frameCount, std::size_t overlayCount, int &columns, int &rows);

// The five header lines of a sheet.
std::array<std::string, 5> FormatSheetHeader(const std::string &fileName, const VideoFileInfo &info);

// The path of the sheet written, or "" when none was.
std::string ComposeContactSheet(int columns, int rows, const std::string &fileName,
                                const std::string &outputFolder, const VideoFileInfo &info);

// Draws the play time on a copy of the frame file and lists the copy.
void DrawPlayTimeOverlay(const char *videoPath, const char *framePath, int positionUs, const char *playTime);

// Index of the JPEG encoder of the image layer with its id in encoderId; -1
// when there is none.
int GetJpegEncoderClsid(int &encoderId);

// Runs one capture. Nothing (no value) when the video has no video stream;
// otherwise the sheet's path, "" when no sheet was written.
std::optional<std::string> CaptureContactSheet(int columns, int rows, const char *videoPath);

} // namespace capture
