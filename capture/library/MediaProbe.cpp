#include "MediaProbe.h"

#include "Diagnostics.h"
#include "FFmpegWrapper.h"
#include "LibraryConfig.h"
#include "RobotInternet.h"

#include "JsonLine.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

namespace capture {

MediaFile::~MediaFile()
{
    for (AVCodecContext *codec : codecs)
        if (codec)
            avcodec_free_context(&codec);
    if (input)
        avformat_close_input(&input);
}

int OpenMediaFile(const char *path, MediaFile &file)
{
    const int opened = OpenLocalMediaInput(&file.input, path);
    if (opened < 0) {
        file.input = nullptr;
        return opened;
    }
    avformat_find_stream_info(file.input, nullptr);
    file.codecs.assign(file.input->nb_streams, nullptr);
    for (unsigned i = 0; i < file.input->nb_streams; ++i) {
        const AVCodecParameters *parameters = file.input->streams[i]->codecpar;
        const AVCodec *decoder = nullptr;
        if (parameters->codec_id == AV_CODEC_ID_PROBE)
            av_log(nullptr, AV_LOG_WARNING, "Failed to probe codec for input stream %u\n", i);
        else if (!(decoder = avcodec_find_decoder(parameters->codec_id)))
            av_log(nullptr, AV_LOG_WARNING, "Unsupported codec with id %d for input stream %u\n",
                   int(parameters->codec_id), i);
        AVCodecContext *codec = avcodec_alloc_context3(decoder);
        if (!codec)
            continue;
        file.codecs[i] = codec;
        avcodec_parameters_to_context(codec, parameters);
        if (decoder && avcodec_open2(codec, decoder, nullptr) < 0)
            av_log(nullptr, AV_LOG_WARNING, "Could not open codec for input stream %u\n", i);
    }
    return 0;
}

int ClassifyWidth(int width)
{
    if (width >= 1000)
        return 2;
    if (width <= 0)
        return 4;
    return 1;
}

int ResolutionClass(int width)
{
    return width >= 1600 ? 3 : ClassifyWidth(width);
}

int RoundedFrameRate(int num, int den)
{
    if (num == 0 || den == 0)
        return 0;
    return int(std::floor(double(num) / double(den) + 0.5));
}

std::string DisplayRatio(int width, int height, int sarNum, int sarDen)
{
    if (sarDen == 0)
        return "N/A";
    int num = 0, den = 0;
    av_reduce(&num, &den, std::int64_t(width) * sarNum, std::int64_t(height) * sarDen, 1048576);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", num, den);
    return text;
}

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

// The name of the decoder opened on a codec context, else of its codec's
// descriptor, else "unknown".
std::string codecName(const AVCodecContext *codec)
{
    if (avcodec_is_open(const_cast<AVCodecContext *>(codec)) && codec->codec && codec->codec->name)
        return codec->codec->name;
    if (const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec->codec_id))
        return descriptor->name;
    return "unknown";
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

bool CMediaProbe::ProbeVideoInfo(const char *videoPath, std::int64_t fileNo, int *width, std::int64_t bbsNo)
{
    std::lock_guard<std::mutex> lock(m_lock);
    VideoInfoEntry unkept;
    VideoInfoEntry *entry = nullptr;
    if (fileNo != 0) {
        for (const auto &pending : m_pending)
            if (pending->fileNo == fileNo)
                entry = pending.get();
        if (!entry) {
            m_pending.push_back(std::make_unique<VideoInfoEntry>());
            entry = m_pending.back().get();
            entry->fileNo = fileNo;
            entry->bbsNo = bbsNo;
        }
    } else {
        entry = &unkept;
        entry->bbsNo = bbsNo;
    }
    entry->ok = false;

    MediaFile file;
    if (OpenMediaFile(videoPath ? videoPath : "", file) != 0)
        return false;
    if (file.input->duration == AV_NOPTS_VALUE)
        return false;
    entry->duration = std::int32_t(file.input->duration / 1000000);
    entry->format = file.input->iformat && file.input->iformat->name ? file.input->iformat->name : "";

    for (unsigned i = 0; i < file.codecs.size(); ++i) {
        const AVCodecContext *codec = file.codecs[i];
        AVStream *stream = file.input->streams[i];
        if (!codec)
            continue;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            entry->videoCodec = codecName(codec);
            entry->width = codec->width;
            entry->height = codec->height;
            if (width)
                *width = codec->width;
            std::fprintf(stderr, "stream->avg_frame_rate.num %d   stream->avg_frame_rate.den%d\n",
                         stream->avg_frame_rate.num, stream->avg_frame_rate.den);
            entry->fps = RoundedFrameRate(stream->avg_frame_rate.num, stream->avg_frame_rate.den);
            const AVRational sar = av_guess_sample_aspect_ratio(file.input, stream, nullptr);
            entry->videoRatio = DisplayRatio(codec->width, codec->height, sar.num, sar.den);
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            entry->audioCodec = codecName(codec);
        }
    }
    entry->ok = true;
    return true;
}

void CMediaProbe::SendVideoInfoFeedback(std::int64_t fileNo)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (fileNo == 0)
        return;
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&](const auto &entry) { return entry->fileNo == fileNo; });
    if (found == m_pending.end())
        return;
    // The entry goes whatever the outcome of the tries, an exception included.
    const std::unique_ptr<VideoInfoEntry> entry = std::move(*found);
    m_pending.erase(found);
    if (entry->ok)
        PostVideoInfo(*entry);
    else
        PostVideoInfoFailure(*entry);
}

bool CMediaProbe::Entry(std::int64_t fileNo, VideoInfoEntry &entry) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto &pending : m_pending) {
        if (pending->fileNo == fileNo) {
            entry = *pending;
            return true;
        }
    }
    return false;
}

std::size_t CMediaProbe::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pending.size();
}

} // namespace capture
