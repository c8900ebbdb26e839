#pragma once
// The capture behind vktMorlithSnapshot: frames at random positions, each
// uploaded as an editor image, then one report of the uploaded images to the
// Morlith capture-report service.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

namespace capture {

inline constexpr const char *kCaptureReportPath = "/rqdv/capture.php";

// Tokens of text between runs of the separator characters; never empty ones.
std::vector<std::string> Tokenize(const std::string &text, const std::string &separators);

// The report's image object for an upload reply "url^name^WxHxWxH"; none
// when the reply lacks three "^" tokens or its size three "x" tokens.
std::optional<Json::Value> ImageEntryOfReply(const std::string &reply);

// The frame folder of the report, private to the user: "tximg" in the
// library's folder of the user's cache folder.
std::string ReportFrameFolderPath();
// Creates the folder (and its missing parents) with access for the user
// alone and checks that it is the user's own folder, not a link. False when
// it cannot be made so.
bool EnsurePrivateFolder(const std::string &path);
// Deletes every regular file directly in the folder; links, folders and
// other entries stay.
void DeleteRegularFiles(const std::string &folder);
// Regular files directly in the folder whose names end in ".jpg" in any
// letter case, by name.
std::vector<std::string> JpegFilesIn(const std::string &folder);

// True when at least one frame was uploaded (the report was then sent).
bool CaptureAndReportSnapshot(std::int64_t bbsNo, std::int64_t fileNo, int frameCount, const char *videoPath);

} // namespace capture
