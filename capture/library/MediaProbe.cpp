#include "MediaProbe.h"

#include "Diagnostics.h"
#include "FFmpegWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

namespace capture {

int OpenMediaFile(const char *path, MediaFile &file)
{
    AVFormatContext *input = nullptr;
    const int opened = OpenLocalMediaInput(&input, path);
    if (opened < 0)
        return opened;
    file.input.reset(input);
    avformat_find_stream_info(input, nullptr);
    file.codecs.clear();
    file.codecs.resize(input->nb_streams);
    for (unsigned i = 0; i < file.input->nb_streams; ++i) {
        const AVCodecParameters *parameters = file.input->streams[i]->codecpar;
        const AVCodec *decoder = nullptr;
        if (parameters->codec_id == AV_CODEC_ID_PROBE)
            av_log(nullptr, AV_LOG_WARNING, "Failed to probe codec for input stream %u\n", i);
        else if (!(decoder = avcodec_find_decoder(parameters->codec_id)))
            av_log(nullptr, AV_LOG_WARNING, "Unsupported codec with id %d for input stream %u\n",
                   int(parameters->codec_id), i);
        Codec &owned = file.codecs[i];
        owned.reset(avcodec_alloc_context3(decoder));
        AVCodecContext *codec = owned.get();
        if (!codec)
            continue;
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
    // 1600 gives 3, 1599 gives 2, 999 gives 1 and 0 gives 4.
    return width >= 1600 ? 3 : ClassifyWidth(width);
}

int RoundedFrameRate(int num, int den)
{
    if (num == 0 || den == 0)
        return 0;
    // Adding a half before floor rounds to nearest: 30000/1001 is about 29.97 and gives 30, 25/2
    // is 12.5 and gives 13.
    return int(std::floor(double(num) / double(den) + 0.5));
}

std::string DisplayRatio(int width, int height, int sarNum, int sarDen)
{
    if (sarDen == 0)
        return "N/A";
    int num = 0, den = 0;
    // The products are 64-bit so that large pictures do not overflow an int. 720x576 with sample
    // ratio 16:15 is 11520:8640, reduced to "4:3". A sample ratio of 0:1, FFmpeg's unknown value,
    // yields "0:1".
    av_reduce(&num, &den, std::int64_t(width) * sarNum, std::int64_t(height) * sarDen, 1048576);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", num, den);
    return text;
}

namespace {

// The name of the decoder opened on a codec context, else of its codec's
// descriptor, else "unknown".
std::string codecName(const AVCodecContext *codec)
{
    // avcodec_is_open takes a non-const pointer, hence the cast; the context is not changed.
    if (avcodec_is_open(const_cast<AVCodecContext *>(codec)) && codec->codec && codec->codec->name)
        return codec->codec->name;
    if (const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec->codec_id))
        return descriptor->name;
    return "unknown";
}

} // namespace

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
        const AVCodecContext *codec = file.codecs[i].get();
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
            const AVRational sar = av_guess_sample_aspect_ratio(file.input.get(), stream, nullptr);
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

// Hands out a copy because a feedback call may free the kept entry as soon as the lock is
// released.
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
