// The eight exports. Each calls its worker and lets no exception out.

#include "PelkinDll.h"

#include "ContactSheet.h"
#include "Diagnostics.h"
#include "DirectoryPath.h"
#include "ProcessState.h"

#include <cstring>
#include <exception>

using namespace capture;

namespace {

// Copies a path into the caller's buffer when it fits with its terminating
// zero; a longer one would be cut into a wrong path, so "" is copied instead.
void copyBounded(const std::string &path, char *out, std::size_t size)
{
    if (!out)
        return;
    if (path.size() + 1 > size) {
        ReportNote("Capture: the contact sheet's path is longer than the caller's buffer");
        out[0] = 0;
        return;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
}

template <typename Result, typename Work>
Result guarded(Result onException, Work work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        ReportNote(e.what());
    } catch (...) {
        ReportNote("Capture: unexpected failure");
    }
    return onException;
}

} // namespace

extern "C" {

bool vktSetOutputImagePath(const char *folder)
{
    return guarded(true, [&] {
        g_outputFolder = folder ? folder : "";
        return true;
    });
}

bool vktSetTempImagepath(const char *folder)
{
    return guarded(true, [&] {
        const std::string path = folder ? folder : "";
        CreateDirectoryPath(path);
        SetFrameFolder(g_ffmpegWrapper, path);
        return true;
    });
}

bool vktGetSnapShot(int columns, int rows, const char *videoPath, char *outImagePath)
{
    return guarded(true, [&] {
        const std::optional<std::string> sheet = CaptureContactSheet(columns, rows, videoPath ? videoPath : "");
        if (sheet)
            copyBounded(*sheet, outImagePath, PELKIN_IMAGE_PATH_SIZE);
        return true;
    });
}

bool vktGetSnapShot2(void)
{
    return false;
}

// The video probe and the reports to the capture services are not part of
// this build: the exports answer as a failed probe and failed uploads do.
int vktGetVideoInfoEx(int64_t, const char *, int64_t)
{
    return 4;
}

void vktVideoInfoFeedback(int64_t)
{
}

bool vktMorlithSnapshot(int64_t, int64_t, int, const char *)
{
    return false;
}

bool vktMorlithImageUpload(const char *, char *)
{
    return false;
}

} // extern "C"
