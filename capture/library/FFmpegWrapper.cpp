/*
 * Saves the picture at a random whole second of a video as a JPEG, and reads the facts about a
 * video file. A grab opens its own input and decoder, seeks, decodes one picture, converts it and
 * passes it to the encoder step, which writes the file and then tells the callback. The callback
 * and the folder prefix of the file names sit in the state passed in, so both have to be set
 * before the grab. The FFmpeg objects are held by owners, so an early return frees them.
 */
#include "FFmpegWrapper.h"

#include "CrtRandom.h"
#include "Diagnostics.h"
#include "FFmpegOwners.h"
#include "PlayTime.h"

#include <climits>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace capture {
namespace {

constexpr const char *kComponent = "FFmpegWrapper";
// One thread each: every grab opens its own decoder and encoder for a single
// picture, and starting worker threads costs more than they save there
// (measured on 1080p H.264: about 80 ms a grab on one thread, 120 to 300 ms
// with 2 to 16 slice or frame threads).
constexpr int kDecoderThreads = 1;
constexpr int kEncoderThreads = 1;

Input openInput(const char *path)
{
    AVFormatContext *raw = nullptr;
    // On failure avformat_open_input leaves no context behind, so there is nothing to own.
    if (OpenLocalMediaInput(&raw, path) != 0)
        return nullptr;
    return Input(raw);
}

// Takes the first match in stream order, not FFmpeg's "best" stream; -1 when there is none.
int firstVideoStream(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return int(i);
    return -1;
}

// Two or more chapters not in strictly falling order of start: the facts are
// then taken from the container header alone.
bool chaptersSkipStreamInfo(const AVFormatContext *input)
{
    if (input->nb_chapters < 2)
        return false;
    // One pair that rises or is equal is enough: starts 0, 60, 120 return true at the first pair,
    // while 120, 60, 0 return false.
    for (unsigned i = 0; i + 1 < input->nb_chapters; ++i)
        if (input->chapters[i]->start <= input->chapters[i + 1]->start)
            return true;
    return false;
}

bool isPositive(AVRational rate)
{
    // FFmpeg gives an unknown rate as 0/1 or 0/0; inverting that would put zero in the
    // denominator, so both parts are checked.
    return rate.num > 0 && rate.den > 0;
}

// The JPEG encoder copies the decoder's time base and needs a positive one;
// stills and sources without a frame rate carry none.
AVRational positiveTimeBase(const AVStream *stream)
{
    // A rate is inverted to a time base: 30000/1001 frames a second become 1001/30000 of a second.
    if (isPositive(stream->avg_frame_rate))
        return av_inv_q(stream->avg_frame_rate);
    if (isPositive(stream->r_frame_rate))
        return av_inv_q(stream->r_frame_rate);
    if (isPositive(stream->time_base))
        return stream->time_base;
    return AVRational{1, 25};
}

} // namespace

void InitFFmpegWrapper(FFmpegWrapper &state)
{
    // FFmpeg registers its formats and codecs by itself since version 4.
    state.frameFolder.clear();
    state.callback = nullptr;
}

void SetFrameFolder(FFmpegWrapper &state, const std::string &folder)
{
    // The slash is stored with the folder, so FrameFileName only has to append. An empty folder
    // stays empty, which puts the frames in the working directory rather than the root.
    state.frameFolder = folder.empty() ? std::string() : folder + "/";
}

std::string FrameFileName(const FFmpegWrapper &state, std::int64_t positionUs)
{
    // Folder "/tmp/f" and position 3000000 give "/tmp/f/_frame3000000.jpg". Two grabs of the same
    // second share this name, and the later one overwrites the file.
    return state.frameFolder + "_frame" + std::to_string(positionUs) + ".jpg";
}

std::int64_t PositionForRandom(int random15, int secs)
{
    if (secs <= 0)
        return 0;
    // With 10 seconds, 37 gives second 7, and 40 gives 0, which is raised to 1 so that the very
    // start is not picked.
    int r = random15 % secs;
    if (r == 0)
        r = 1;
    return std::int64_t(r) * 1000000;
}

// Stops at the first step that fails; fields not reached by then keep the values VideoFileInfo
// starts with.
VideoFileInfo GetVideoFileInfo(const char *videoPath)
{
    VideoFileInfo info;
    Input input = openInput(videoPath);
    if (!input)
        return info;
    if (!chaptersSkipStreamInfo(input.get()) && avformat_find_stream_info(input.get(), nullptr) < 0)
        return info;

    if (input->iformat && input->iformat->name)
        info.formatName = std::string(input->iformat->name).substr(0, 259);
    if (input->pb) {
        const std::int64_t size = avio_size(input->pb);
        info.fileSize = size > 0 ? size : 0;
    }
    // An unknown duration is a negative marker in FFmpeg, so it ends up as 0 here.
    const std::int64_t duration = input->duration;
    info.durationUs = duration > 0 ? duration : 0;
    // Whole seconds, rounded down: 900000 microseconds give 0 here, while durationUs keeps the
    // exact figure.
    info.durationSecs = duration > 0 && duration / 1000000 > 0 ? duration / 1000000 : 0;
    info.durationText = FormatPlayTime(info.durationUs);

    const int index = firstVideoStream(input.get());
    // A file with sound alone still returns its format, size and duration.
    if (index < 0)
        return info;
    const AVCodecParameters *video = input->streams[index]->codecpar;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(video->codec_id);
    info.videoCodec = std::string(descriptor ? descriptor->name : "unknown").substr(0, 19);
    info.width = video->width;
    info.height = video->height;
    return info;
}

// Feeds the packets of one stream to the decoder until it yields a picture. Reading starts
// wherever the input stands, so a caller seeks first.
bool DecodeOneFrame(AVFormatContext *input, AVCodecContext *decoder, int streamIndex, AVFrame *picture)
{
    Packet packet(av_packet_alloc());
    if (!packet)
        return false;
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index != streamIndex) {
            // av_read_frame overwrites the packet without releasing it, so every path drops its
            // data before the next read.
            av_packet_unref(packet.get());
            continue;
        }
        int sent = avcodec_send_packet(decoder, packet.get());
        if (sent == AVERROR(EAGAIN)) {
            // The decoder holds a finished picture and takes no more input.
            av_packet_unref(packet.get());
            return avcodec_receive_frame(decoder, picture) == 0;
        }
        av_packet_unref(packet.get());
        if (sent < 0) {
            std::fputs("Error while decoding frame\n", stderr);
            return false;
        }
        const int received = avcodec_receive_frame(decoder, picture);
        if (received == 0)
            return true;
        // EAGAIN here means the decoder needs more input, as with reordered pictures, so the loop
        // reads on; other codes end the attempt.
        if (received != AVERROR(EAGAIN)) {
            std::fputs("Error while decoding frame\n", stderr);
            return false;
        }
    }
    // End of input: pictures still held back by the decoder's threads or its
    // reordering come out when it is drained.
    avcodec_send_packet(decoder, nullptr);
    return avcodec_receive_frame(decoder, picture) == 0;
}

// Returns the size of the encoded picture in bytes, 0 when nothing was encoded. Once the encoder
// is open, a set callback is called even if encoding fails, so it has to expect an empty file
// name.
int SaveFrameAsJpeg(const AVCodecContext *decoder, const AVFrame *picture, const FFmpegWrapper &state,
                    const char *videoPath, std::int64_t positionUs)
{
    Codec encoder(avcodec_alloc_context3(nullptr));
    if (!encoder)
        return 0;
    encoder->codec_type = AVMEDIA_TYPE_VIDEO;
    encoder->codec_id = AV_CODEC_ID_MJPEG;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->bit_rate = decoder->bit_rate;
    encoder->width = picture->width;
    encoder->height = picture->height;
    encoder->time_base = isPositive(decoder->time_base) ? decoder->time_base : AVRational{1, 25};
    encoder->thread_count = kEncoderThreads;
    // Fixed quantiser at the finest step: the encoder reads this flag when it opens.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    // Quality is given in lambda units: FFmpeg's default qmin of 2 times 118 makes 236.
    encoder->global_quality = encoder->qmin * FF_QP2LAMBDA;

    const AVCodec *mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!mjpeg) {
        ReportFailure(kComponent, 271);
        return 0;
    }
    if (avcodec_open2(encoder.get(), mjpeg, nullptr) < 0) {
        ReportFailure(kComponent, 278);
        return 0;
    }
    encoder->global_quality = encoder->qmin * FF_QP2LAMBDA;
    // The limits use the same units, so the default range of 2 to 31 becomes 236 to 3658.
    encoder->mb_lmin = encoder->qmin * FF_QP2LAMBDA;
    encoder->mb_lmax = encoder->qmax * FF_QP2LAMBDA;
    av_opt_set_int(encoder->priv_data, "lmin", encoder->qmin * FF_QP2LAMBDA, 0);
    av_opt_set_int(encoder->priv_data, "lmax", encoder->qmax * FF_QP2LAMBDA, 0);
    encoder->flags = AV_CODEC_FLAG_QSCALE;

    // The clone is a new frame over the same picture data, so setting its pts and quality leaves
    // the caller's frame alone.
    Frame frame(av_frame_clone(picture));
    Packet packet(av_packet_alloc());
    std::string fileName;
    int size = 0;
    if (frame && packet) {
        frame->pts = 1;
        frame->quality = encoder->global_quality;
        // JPEG pictures do not depend on each other, and on one thread the packet is ready at
        // once, so the encoder need not be drained.
        if (avcodec_send_frame(encoder.get(), frame.get()) >= 0
            && avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
            size = packet->size;
            fileName = FrameFileName(state, positionUs);
            if (std::FILE *file = std::fopen(fileName.c_str(), "wb")) {
                const bool ok = std::fwrite(packet->data, 1, std::size_t(packet->size), file)
                                == std::size_t(packet->size);
                // fclose writes out what is still buffered, so its failure counts as a failed
                // write too, and an incomplete JPEG is removed.
                if (std::fclose(file) != 0 || !ok)
                    std::remove(fileName.c_str());
            }
        }
    }
    if (state.callback) {
        const std::string playTime = FormatPlayTime(positionUs);
        state.callback(videoPath, fileName.c_str(), static_cast<int>(static_cast<std::uint32_t>(positionUs)),
                       playTime.c_str());
    }
    return size;
}

// The result tells how far the grab came: GrabOpenFailed when the input cannot be opened or
// analysed, GrabImpossible when the decoder cannot be set up or the duration is under a second,
// and GrabFailed for a missing video stream or decoder and for errors from the seek onwards.
int GrabRandomFrame(FFmpegWrapper &state, const char *videoPath)
{
    Input input = openInput(videoPath);
    if (!input) {
        ReportFailure(kComponent, 2367);
        return GrabOpenFailed;
    }
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        ReportFailure(kComponent, 2373);
        return GrabOpenFailed;
    }
    const int index = firstVideoStream(input.get());
    if (index < 0) {
        ReportFailure(kComponent, 2395);
        return GrabFailed;
    }
    AVStream *stream = input->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        ReportFailure(kComponent, 2411);
        return GrabFailed;
    }
    Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        ReportFailure(kComponent, 2428);
        return GrabImpossible;
    }
    decoder->pkt_timebase = stream->time_base;
    if (!isPositive(decoder->time_base))
        decoder->time_base = positiveTimeBase(stream);
    decoder->thread_count = kDecoderThreads;
#if FF_API_FLAG_TRUNCATED
    if (codec->capabilities & AV_CODEC_CAP_TRUNCATED)
        decoder->flags |= AV_CODEC_FLAG_TRUNCATED;
#endif
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        ReportFailure(kComponent, 2428);
        return GrabImpossible;
    }

    const std::int64_t duration = input->duration;
    const std::int64_t wholeSeconds = duration > 0 ? duration / 1000000 : 0;
    // Capped before the cast, since a damaged header can claim more seconds than an int holds.
    const int secs = wholeSeconds > INT_MAX ? INT_MAX : int(wholeSeconds);
    if (secs <= 0) {
        ReportFailure(kComponent, 2448);
        return GrabImpossible;
    }
    const std::int64_t positionUs = PositionForRandom(Random15(), secs);

    // Seeking in a given stream takes that stream's units: 7000000 microseconds at a time base of
    // 1/90000 become 630000.
    const std::int64_t timestamp = av_rescale_q(positionUs, AVRational{1, 1000000}, stream->time_base);
    // The backward flag asks for a point at or before the position, from which decoding can start.
    // The picture may therefore be earlier than the time in its file name.
    if (av_seek_frame(input.get(), index, timestamp, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_FRAME) < 0) {
        ReportFailure(kComponent, 2471);
        return GrabFailed;
    }

    // The decoder has had no packet before the seek, so it holds nothing that would need flushing.
    Frame picture(av_frame_alloc());
    if (!picture || !DecodeOneFrame(input.get(), decoder.get(), index, picture.get())) {
        ReportFailure(kComponent, 2480);
        return GrabFailed;
    }

    // Convert to full-range 4:2:0, the JPEG encoder's input.
    Frame converted(av_frame_alloc());
    if (!converted) {
        ReportFailure(kComponent, 2504);
        return GrabFailed;
    }
    // av_frame_get_buffer works out its allocation from the format, width and height, so these
    // come first.
    converted->format = AV_PIX_FMT_YUVJ420P;
    converted->width = picture->width;
    converted->height = picture->height;
    // Source and target have the same size; only the pixel format changes.
    Scaler scaler(sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format),
                                 picture->width, picture->height, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr));
    if (!scaler || av_frame_get_buffer(converted.get(), 0) < 0) {
        ReportFailure(kComponent, 2504);
        return GrabFailed;
    }
    sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, converted->data,
              converted->linesize);

    // GrabDone means that a picture was decoded and converted, not that a file was written; the
    // file's name reaches the caller through the callback alone.
    SaveFrameAsJpeg(decoder.get(), converted.get(), state, videoPath, positionUs);
    return GrabDone;
}

// Both ways into a video open it here. The whitelist also covers inputs that the file itself
// refers to, so a playlist naming a network address does not get it fetched. The context pointer
// has to be null on entry for FFmpeg to allocate one.
int OpenLocalMediaInput(AVFormatContext **input, const char *path)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(input, path, nullptr, &options);
    // FFmpeg hands back the options it did not use in this dictionary, so it is freed whether or
    // not the open succeeded.
    av_dict_free(&options);
    return opened;
}

} // namespace capture
