/*
 * Captures frames of a video and lays them out as thumbnails on one JPEG sheet under a text
 * header. CaptureContactSheet installs DrawPlayTimeOverlay as the wrapper's callback, and
 * GrabFrames then leads to a stamped copy per frame, whose path goes into g_overlayFiles. That
 * shared list is the only route from grabbing to composing, so it is cleared before each grab. The
 * number of copies then decides the layout, and ComposeContactSheet draws them in list order.
 */
#include "ContactSheet.h"

#include "CrtRandom.h"
#include "Diagnostics.h"
#include "DirectoryPath.h"
#include "GrabLoop.h"
#include "ProcessState.h"

#include "Bitmap.h"
#include "JpegCodec.h"
#include "TextRenderer.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace capture {
namespace {

// Milliseconds since the system started, as a signed 32-bit number.
std::int32_t tickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Keeps the low 32 bits, so the value turns negative after about 24.8 days of clock time and
    // repeats after about 49.7; sheet names can thus contain a minus sign.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

} // namespace

// The product is formed in 64 bits so that large counts cannot wrap round to a small one. 200 x
// 200 is 40000, above the limit, and gives 0.
int FrameCount(int columns, int rows)
{
    if (columns <= 0 || rows <= 0)
        return 0;
    const std::int64_t product = std::int64_t(columns) * rows;
    return product > kMaxFrameCount ? 0 : int(product);
}

// For 3 x 4 thumbnails of a 1920x1080 video, the height is 345 / 1.78 = 194.06, cut to 194; the
// sheet is 3 * 350 + 5 = 1055 wide and 4 * 199 + 120 = 916 high.
std::optional<SheetGeometry> ComputeSheetGeometry(int columns, int rows, int videoWidth, int videoHeight)
{
    if (columns <= 0 || rows <= 0 || videoWidth <= 0 || videoHeight <= 0)
        return std::nullopt;
    SheetGeometry g;
    g.thumbWidth = 345;
    double thumbHeight = 345.0 / (double(videoWidth) / double(videoHeight));
    // A single column gets thumbnails of double size: 690 wide, which with both gaps makes exactly
    // kMinSheetWidth. The height is cut to a whole number before doubling, so 194.06 becomes 388.
    if (columns == 1) {
        g.thumbWidth = 690;
        thumbHeight = 2.0 * double(int(thumbHeight));
    }
    const double width = std::max(double(columns) * (g.thumbWidth + kGap) + kGap, double(kMinSheetWidth));
    const double height = double(rows) * (thumbHeight + kGap) + kHeaderHeight;
    // The limits are tested on doubles, before the conversions to int below, so huge row or column
    // counts are refused rather than overflowing. A very wide picture whose thumbnail would be
    // under one pixel high is refused as well.
    if (thumbHeight < 1.0 || width > imaging::kMaxSide || height > imaging::kMaxSide)
        return std::nullopt;
    g.thumbHeight = int(thumbHeight);
    g.width = int(width);
    g.height = rows * (g.thumbHeight + kGap) + kHeaderHeight;
    return g;
}

// With three columns and 345x194 thumbnails the first row starts at (5,120), (355,120) and
// (705,120); the fourth thumbnail wraps to (5,319).
std::vector<Point> ThumbnailOrigins(int columns, int rows, const SheetGeometry &geometry)
{
    std::vector<Point> origins;
    int c = 0, r = 0;
    for (int i = 0; i < rows * columns; ++i) {
        if (c > columns - 1) {
            c = 0;
            ++r;
        }
        origins.push_back({kGap + c * (geometry.thumbWidth + kGap), kHeaderHeight + r * (geometry.thumbHeight + kGap)});
        ++c;
    }
    return origins;
}

// When 12 frames were asked for and 7 overlays exist, the sheet becomes 1 x 7. No frames or no
// overlays leads to zero rows, which ComputeSheetGeometry refuses, so no sheet is written.
void ChooseSheetLayout(int frameCount, std::size_t overlayCount, int &columns, int &rows)
{
    if (frameCount <= 0) {
        columns = rows = 0;
    } else if (overlayCount < std::size_t(frameCount)) {
        columns = 1;
        rows = int(overlayCount);
    }
}

std::array<std::string, 5> FormatSheetHeader(const std::string &fileName, const VideoFileInfo &info)
{
    char size[160];
    // The megabytes are a whole-number division, rounded down: 1572864 bytes show as 1MB.
    std::snprintf(size, sizeof size, "파일 사이즈 : %" PRId64 "MB(%" PRId64 " bytes) ",
                  info.fileSize / 1048576, info.fileSize);
    char dimensions[96];
    std::snprintf(dimensions, sizeof dimensions, "화면 크기 : %d*%d", info.width, info.height);
    return {"파일명 : " + fileName, dimensions, size, "비디오 코덱 : " + info.videoCodec,
            "재생 시간  : " + info.durationText};
}

// encoderId is set only on success; callers test the returned index and pass the id on to
// saveImage.
int GetJpegEncoderClsid(int &encoderId)
{
    const std::vector<imaging::EncoderInfo> encoders = imaging::imageEncoders();
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        if (encoders[i].mimeType == "image/jpeg") {
            encoderId = encoders[i].id;
            return int(i);
        }
    }
    return -1;
}

// Runs as the wrapper's callback, with the frame already on disk. The copy is named after the
// frame with ".overlay" added, so the frame itself stays as it was and the copy does not end in
// ".jpg".
void DrawPlayTimeOverlay(const char *, const char *framePath, int, const char *playTime)
{
    const std::string overlayPath = std::string(framePath ? framePath : "") + ".overlay";
    // The frame is drawn on at its own size, so its decoded pixels serve as
    // the canvas.
    imaging::Bitmap canvas = imaging::loadImage(framePath ? framePath : "");
    if (!canvas.isValid())
        return;
    const int w = canvas.width(), h = canvas.height();
    imaging::drawString(canvas, playTime ? playTime : "", imaging::Font("Arial", 40), imaging::kOpaqueWhite,
                        w - 200, h - 150);
    int encoder = 0;
    if (GetJpegEncoderClsid(encoder) < 0)
        return;
    imaging::saveImage(canvas, overlayPath, encoder);
    // Only a copy that can be opened is listed, since the length of the list decides the sheet's
    // layout.
    if (std::FILE *file = std::fopen(overlayPath.c_str(), "rb")) {
        std::fclose(file);
        g_overlayFiles.push_back(overlayPath);
    }
}

std::string ComposeContactSheet(int columns, int rows, const std::string &fileName,
                                const std::string &outputFolder, const VideoFileInfo &info)
{
    const std::optional<SheetGeometry> geometry = ComputeSheetGeometry(columns, rows, info.width, info.height);
    if (!geometry) {
        ReportNote("Contact sheet: no layout for this frame count and picture size");
        return {};
    }
    imaging::Bitmap canvas(geometry->width, geometry->height);
    if (!canvas.isValid())
        return {};
    canvas.fill(imaging::kOpaqueWhite);

    const imaging::Font font = imaging::Font::fromPoints("Arial", 16);
    const std::array<std::string, 5> header = FormatSheetHeader(fileName, info);
    // The five lines start at heights 10, 30, 50, 70 and 90, inside the 120 pixels kept free above
    // the thumbnails.
    for (std::size_t line = 0; line < header.size(); ++line)
        imaging::drawString(canvas, header[line], font, imaging::kOpaqueBlack, 10, 10 + 20 * int(line));

    if (g_overlayFiles.empty())
        return {};

    const std::vector<Point> origins = ThumbnailOrigins(columns, rows, *geometry);
    // Stops at the shorter of cells and overlays. An overlay that cannot be loaded leaves its cell
    // white, and later ones keep their places.
    for (std::size_t i = 0; i < origins.size() && i < g_overlayFiles.size(); ++i) {
        const imaging::Bitmap overlay =
            imaging::loadThumbnail(g_overlayFiles[i], geometry->thumbWidth, geometry->thumbHeight);
        if (overlay.isValid())
            canvas.drawImage(overlay, origins[i].x, origins[i].y, geometry->thumbWidth, geometry->thumbHeight);
    }

    std::string path = JoinPath(outputFolder, "img" + std::to_string(tickCount()) + ".jpg");
    int encoder = 0;
    if (GetJpegEncoderClsid(encoder) < 0 || !imaging::saveImage(canvas, path, encoder, 100))
        path.clear();
    return path;
}

// The codec test comes before any shared state is touched, so a file without a video stream leaves
// the wrapper and the overlay list as they were.
std::optional<std::string> CaptureContactSheet(int columns, int rows, const char *videoPath)
{
    const VideoFileInfo info = GetVideoFileInfo(videoPath);
    if (info.videoCodec.empty())
        return std::nullopt;

    const int count = FrameCount(columns, rows);
    if (count == 0 && columns > 0 && rows > 0)
        ReportNote("Capture: more frames asked for than one sheet can hold; none captured");

    // Callback and empty list must be in place before GrabFrames, or frames would go unstamped or
    // mix with an earlier run's.
    g_ffmpegWrapper.callback = DrawPlayTimeOverlay;
    g_overlayFiles.clear();
    SeedRandom();

    GrabFrames(g_ffmpegWrapper, videoPath, count);

    const std::string fileName = FileNameOf(videoPath);
    int sheetColumns = columns, sheetRows = rows;
    // Works on copies of the counts, as the layout may change once the number of overlays is
    // known.
    ChooseSheetLayout(count, g_overlayFiles.size(), sheetColumns, sheetRows);
    return ComposeContactSheet(sheetColumns, sheetRows, fileName, g_outputFolder, info);
}

} // namespace capture
