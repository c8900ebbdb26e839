/*
 * Holds the deleters behind the FFmpeg owner types. unique_ptr runs them only for a non-null
 * pointer, and the functions that take a pointer's address clear just the local parameter.
 */
#include "FFmpegOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace capture {

void InputCloser::operator()(AVFormatContext *input) const
{
    avformat_close_input(&input);
}

void CodecCloser::operator()(AVCodecContext *codec) const
{
    avcodec_free_context(&codec);
}

void FrameFreer::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void PacketFreer::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

void ScalerFreer::operator()(SwsContext *scaler) const
{
    sws_freeContext(scaler);
}

} // namespace capture
