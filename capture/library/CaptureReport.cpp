/*
 * Grabs frames of a video into a folder only the user can enter, uploads each JPEG found there,
 * and posts one JSON report of the uploads that gave a usable reply. CaptureAndReportSnapshot
 * drives the run and the other functions are its steps: find and secure the folder, empty it, list
 * the frames, parse each reply. The folder is the only link between grabbing and uploading, so it
 * must be emptied before the grab. The run also sets the shared g_ffmpegWrapper and
 * g_overlayFiles, which the contact sheet capture uses too.
 */
#include "CaptureReport.h"

#include "CrtRandom.h"
#include "Diagnostics.h"
#include "DirectoryPath.h"
#include "EditorImageUpload.h"
#include "GrabLoop.h"
#include "LibraryConfig.h"
#include "ProcessState.h"
#include "RobotInternet.h"

#include "JsonLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture {
namespace {

// A HOME that is unset or not absolute is passed over for the user's passwd entry; the result is
// empty when neither gives a folder.
std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

bool endsWithJpg(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can hold for non-ASCII bytes.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == ".jpg";
}

// Names of the regular files directly in folder, by name.
std::vector<std::string> regularFiles(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // Links are not followed, so a link to a regular file is not listed and its target is
        // never uploaded.
        if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no particular order; sorting fixes the order of uploads and of the report's
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Jumps from the start of one token to the next, so neighbouring separators collapse: "a^^b" with
// "^" gives "a" and "b". Positions therefore shift when a field is empty.
std::vector<std::string> Tokenize(const std::string &text, const std::string &separators)
{
    std::vector<std::string> tokens;
    std::size_t at = text.find_first_not_of(separators);
    while (at != std::string::npos) {
        const std::size_t end = text.find_first_of(separators, at);
        tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : text.find_first_not_of(separators, end);
    }
    return tokens;
}

// For "u^n^10x20x30x40" the width is "30" and the height "40", the third and fourth numbers;
// img_size keeps the whole text. With only three numbers the height is an empty string. Width and
// height stay strings in the JSON.
std::optional<Json::Value> ImageEntryOfReply(const std::string &reply)
{
    const std::vector<std::string> parts = Tokenize(reply, "^");
    if (parts.size() < 3)
        return std::nullopt;
    const std::vector<std::string> size = Tokenize(parts[2], "x");
    if (size.size() < 3)
        return std::nullopt;
    Json::Value image(Json::objectValue);
    image["img_url"] = parts[0];
    image["img_filename"] = parts[1];
    image["img_size"] = parts[2];
    image["width"] = size[2];
    image["height"] = size.size() > 3 ? size[3] : std::string();
    return image;
}

// A relative XDG_CACHE_HOME is ignored. An empty result means no base folder was found, and
// EnsurePrivateFolder then refuses it.
std::string ReportFrameFolderPath()
{
    std::string cache;
    if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        cache = xdg;
    else if (const std::string home = homeFolder(); !home.empty())
        cache = home + "/.cache";
    if (cache.empty())
        return {};
    return cache + "/PelkinDll/tximg";
}

bool EnsurePrivateFolder(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // Makes each prefix in turn: "/a/b" gives "/a", then, once no slash is left, the whole path.
    // Existing parents keep their mode.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status {};
    // EEXIST above also covers files and links, so the last entry is checked here; lstat looks at
    // a link itself rather than at its target.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    // An existing folder may have a wider mode, and the umask may have narrowed a new one; chmod
    // brings both to exactly 0700.
    return (status.st_mode & 0777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

void DeleteRegularFiles(const std::string &folder)
{
    for (const std::string &name : regularFiles(folder))
        ::unlink(JoinPath(folder, name).c_str());
}

std::vector<std::string> JpegFilesIn(const std::string &folder)
{
    std::vector<std::string> names = regularFiles(folder);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string &n) { return !endsWithJpg(n); }),
                names.end());
    return names;
}

bool CaptureAndReportSnapshot(std::int64_t bbsNo, std::int64_t fileNo, int frameCount, const char *videoPath)
{
    const std::string folder = ReportFrameFolderPath();
    if (!EnsurePrivateFolder(folder)) {
        ReportNote("Capture report: no private frame folder can be made; nothing captured");
        return false;
    }
    SetFrameFolder(g_ffmpegWrapper, folder);
    // JpegFilesIn later takes every JPEG in the folder, so frames of an earlier run have to go
    // first.
    DeleteRegularFiles(folder);

    const char *video = videoPath ? videoPath : "";
    if (GetVideoFileInfo(video).videoCodec.empty())
        return false;

    // The wrapper is shared, and a contact sheet capture leaves its drawing callback in it;
    // without this reset, overlays would be made for these frames too.
    g_ffmpegWrapper.callback = nullptr;
    g_overlayFiles.clear();
    SeedRandom();
    if (frameCount > 0)
        GrabFrames(g_ffmpegWrapper, video, frameCount);

    Json::Value report(Json::objectValue);
    report["bbs_no"] = Json::Int64(bbsNo);
    report["file_no"] = Json::Int64(fileNo);
    Json::Value images(Json::arrayValue);
    for (const std::string &name : JpegFilesIn(folder)) {
        const std::string reply = UploadEditorImage(JoinPath(folder, name));
        // A frame whose upload or reply fails is left out, and the rest still make a report.
        if (reply.empty())
            continue;
        if (std::optional<Json::Value> image = ImageEntryOfReply(reply))
            images.append(*image);
    }
    if (images.empty())
        return false;
    report["image_data"] = images;

    // The service takes the JSON text as it is, not form-encoded.
    const std::string body = "json=" + writeJsonLine(report);
    const std::string url = LibraryConfig::instance().plainHttpOrigin(kMorlithServiceHost) + kCaptureReportPath;
    CRobotInternet internet;
    std::string reply, errorText;
    int code = 0;
    // The outcome of the post does not affect the result: true means that at least one upload gave
    // a usable image entry.
    internet.HttpPost(url, body, reply, code, errorText);
    return true;
}

} // namespace capture
