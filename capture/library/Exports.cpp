// The eight exports. Each calls its worker and lets no exception out.

#include "PelkinDll.h"

#include "CaptureReport.h"
#include "ContactSheet.h"
#include "Diagnostics.h"
#include "DirectoryPath.h"
#include "EditorImageUpload.h"
#include "MediaProbe.h"
#include "ProcessState.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace capture;

namespace {

// Copies text into the caller's buffer when it fits with its terminating
// zero; false, with the buffer untouched, when it does not.
bool copyBounded(const std::string &text, char *out, std::size_t size)
{
    if (!out || text.size() + 1 > size)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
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
        if (sheet && !copyBounded(*sheet, outImagePath, PELKIN_IMAGE_PATH_SIZE)) {
            // A path cut short would name another file, and a sheet nobody
            // hears of would stay behind: the caller gets "" and the sheet goes.
            ReportNote("Capture: the contact sheet's path is longer than the caller's buffer; sheet removed");
            std::remove(sheet->c_str());
            copyBounded(std::string(), outImagePath, PELKIN_IMAGE_PATH_SIZE);
        }
        return true;
    });
}

bool vktGetSnapShot2(void)
{
    return false;
}

int vktGetVideoInfoEx(int64_t fileNo, const char *videoPath, int64_t bbsNo)
{
    return guarded(4, [&] {
        int width = 0;
        if (!g_mediaProbe.ProbeVideoInfo(videoPath, fileNo, &width, bbsNo))
            return 4;
        const int result = ResolutionClass(width);
        std::fprintf(stderr, "nResult : %d\n", result);
        return result;
    });
}

void vktVideoInfoFeedback(int64_t fileNo)
{
    guarded(0, [&] {
        g_mediaProbe.SendVideoInfoFeedback(fileNo);
        return 0;
    });
}

bool vktMorlithSnapshot(int64_t bbsNo, int64_t fileNo, int frameCount, const char *videoPath)
{
    return guarded(false, [&] { return CaptureAndReportSnapshot(bbsNo, fileNo, frameCount, videoPath); });
}

bool vktMorlithImageUpload(const char *imagePath, char *outReply)
{
    return guarded(false, [&] {
        const std::string reply = UploadEditorImage(imagePath ? imagePath : "");
        if (reply.empty())
            return false;
        if (!copyBounded(reply, outReply, PELKIN_REPLY_SIZE)) {
            ReportNote("Upload: the reply is longer than the caller's buffer; not copied");
            return false;
        }
        return true;
    });
}

} // extern "C"
