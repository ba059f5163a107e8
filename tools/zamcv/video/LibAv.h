// LibAv: owning handles for FFmpeg's objects, and the checks that turn a
// libav* return into a VideoError, and the guard that frees the x87 registers
// after FFmpeg's MMX code. Private to the video layer.
#pragma once

#include "VideoTypes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace zamcv::video::libav {

struct CloseInput
{
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct FreeCodecContext
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FreeFrame
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreePacket
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeScaler
{
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using InputContext = std::unique_ptr<AVFormatContext, CloseInput>;
using CodecContext = std::unique_ptr<AVCodecContext, FreeCodecContext>;
using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;
using Scaler = std::unique_ptr<SwsContext, FreeScaler>;

// FFmpeg's text for an AVERROR code ("No space left on device").
std::string errorText(int error);

// Returns `result` when it is not an error; otherwise throws a VideoError
// naming `name`, with `problem` ("cannot be written") and FFmpeg's reason.
int check(int result, const std::string& name, const char* problem);

// A frame, a packet or a codec context; throws VideoError naming `name` when
// there is no memory for one.
Frame newFrame(const std::string& name);
Packet newPacket(const std::string& name);
CodecContext newCodecContext(const AVCodec* codec, const std::string& name);

// The exact rational of an AVRational, and back.
inline Rational toRational(AVRational r)
{
    return {r.num, r.den};
}
inline AVRational toAVRational(Rational r)
{
    return {r.num, r.den};
}

// A file name as an FFmpeg URL that only the file protocol reads: a name with
// a colon ("a:b.avi") must not select another protocol.
std::string fileUrl(const std::string& path);

// Frees the x87 registers as it goes out of scope, returns or throws. FFmpeg's
// 32-bit x86 code uses MMX, which shares them, and frees them only before its
// own float code: the caller's float code after it would compute NaN (and a
// NaN position indexes outside the frame). Declared first in every function
// that calls FFmpeg to decode, scale or encode.
class MmxCleared
{
public:
    MmxCleared() = default;
    MmxCleared(const MmxCleared&) = delete;
    MmxCleared& operator=(const MmxCleared&) = delete;
    ~MmxCleared();
};

// Lets only the video layer's own errors reach the user: FFmpeg's log is
// silenced once, at the first reader or writer.
void silenceLog();

}  // namespace zamcv::video::libav
