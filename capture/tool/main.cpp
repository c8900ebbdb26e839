// The capture tool: one command line in, one capture through the capture
// library, one JSON line out.
//
//   Pelkin <x_count> <y_count> <out_dir> <temp_dir> <video_file>

#include "JsonLine.h"

#include "CrashReport.h"
#include "ImagingStartup.h"
#include "PelkinDll.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <malloc.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Counts are read as a 32-bit strtol reads them: base 10, leading blanks and
// a sign allowed, stopping at the first other character, saturating at the
// limits of a 32-bit number.
int readCount(const char *text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

Json::Value codeOnly(const char *code)
{
    Json::Value result(Json::objectValue);
    result["code"] = code;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    crashreport::installCrashDumpFilter();
    // Every grab decodes and encodes full-size pictures afresh. Keeping those
    // buffers in the heap once freed spares the kernel mapping and clearing
    // them anew for every frame.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // FFmpeg's own warnings (such as the scaler's note on the full-range
    // JPEG pixel format the frames are converted to) are no news to the
    // caller; its errors still show.
    av_log_set_level(AV_LOG_ERROR);

    Json::Value result;
    bool imagingStarted = false;
    if (argc < 6) {
        result = codeOnly("ERROR_ARG");
    } else if (!(imagingStarted = ImagingStartup() == 0)) {
        result = codeOnly("ERROR_GDI_INIT");
    } else {
        const int xCount = readCount(argv[1]);
        const int yCount = readCount(argv[2]);
        std::vector<char> imagePath(PELKIN_IMAGE_PATH_SIZE, 0);

        vktSetOutputImagePath(argv[3]);
        vktSetTempImagepath(argv[4]);
        if (!vktGetSnapShot(xCount, yCount, argv[5], imagePath.data())) {
            result = codeOnly("ERROR_RET");
        } else {
            result = codeOnly("SUCESS");
            result["image"] = imagePath.data();
            result["out_dir"] = argv[3];
            result["temp_dir"] = argv[4];
            result["video_file"] = argv[5];
            result["x_count"] = xCount;
            result["y_count"] = yCount;
        }
    }

    const std::string line = writeJsonLine(result);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);

    if (imagingStarted)
        ImagingShutdown();
    crashreport::restorePreviousFilter();
    return result["code"].asString() == "SUCESS" ? 0 : -1;
}
