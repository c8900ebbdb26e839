#pragma once
// Owners of the FFmpeg objects: each frees its object the way FFmpeg asks
// for, on every path out of the scope that holds it.

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace capture {

struct InputCloser {
    void operator()(AVFormatContext *input) const;
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct CodecCloser {
    void operator()(AVCodecContext *codec) const;
};
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;

struct FrameFreer {
    void operator()(AVFrame *frame) const;
};
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

struct PacketFreer {
    void operator()(AVPacket *packet) const;
};
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

struct ScalerFreer {
    void operator()(SwsContext *scaler) const;
};
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

} // namespace capture
