#include "VideoInfoReport.h"

#include "Diagnostics.h"
#include "LibraryConfig.h"
#include "RobotInternet.h"

#include "JsonLine.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <thread>

namespace capture {

std::string UrlEncode(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
            out += c;
        } else if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
            out += '+';
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

namespace {

std::string int64Text(std::int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

std::string document(const VideoInfoEntry &entry, bool success)
{
    Json::Value object(Json::objectValue);
    object["fileno"] = int64Text(entry.fileNo);
    object["bbsno"] = int64Text(entry.bbsNo);
    object["width"] = success ? std::to_string(entry.width) : "0";
    object["height"] = success ? std::to_string(entry.height) : "0";
    object["video_codec"] = success ? entry.videoCodec : "";
    object["audio_codec"] = success ? entry.audioCodec : "";
    object["fps"] = success ? std::to_string(entry.fps) : "";
    object["duration"] = success ? std::to_string(entry.duration) : "0";
    object["video_ratio"] = success ? entry.videoRatio : "";
    object["format"] = success ? entry.format : "";
    return writeJsonLine(object);
}

void sendDocument(const std::string &json)
{
    const std::string body = "json=" + UrlEncode(json);
    std::fprintf(stderr, "Param: \n%s\n", body.c_str());
    const std::string url = LibraryConfig::instance().plainHttpOrigin(kMorlithServiceHost) + kVideoInfoPath;
    CRobotInternet internet;
    std::string reply, errorText;
    int code = 0;
    for (int tries = 1;; ++tries) {
        internet.HttpPost(url, body, reply, code, errorText);
        std::fprintf(stderr, "Ret: %s\n", ReplyExcerpt(reply).c_str());
        std::transform(reply.begin(), reply.end(), reply.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (reply.find("ok") != std::string::npos)
            break;
        std::this_thread::sleep_for(kReportPause);
        if (tries >= kReportTries)
            break;
    }
}

} // namespace

std::string VideoInfoDocument(const VideoInfoEntry &entry)
{
    return document(entry, true);
}

std::string VideoInfoFailureDocument(const VideoInfoEntry &entry)
{
    return document(entry, false);
}

void PostVideoInfo(const VideoInfoEntry &entry)
{
    const std::string json = VideoInfoDocument(entry);
    std::fprintf(stderr, "json Data : %s \n", json.c_str());
    sendDocument(json);
}

void PostVideoInfoFailure(const VideoInfoEntry &entry)
{
    sendDocument(VideoInfoFailureDocument(entry));
}

} // namespace capture
