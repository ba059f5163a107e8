// LibAv: FFmpeg's errors as VideoErrors, and its objects allocated or refused.
#include "LibAv.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <mutex>

namespace zamcv::video::libav {

std::string errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

int check(int result, const std::string& name, const char* problem)
{
    if (result < 0)
        throw VideoError(name, std::string(problem) + ": " + errorText(result));
    return result;
}

namespace {

template <typename T>
T* orNoMemory(T* object, const std::string& name)
{
    if (!object)
        check(AVERROR(ENOMEM), name, "cannot be opened");
    return object;
}

}  // namespace

Frame newFrame(const std::string& name)
{
    return Frame(orNoMemory(av_frame_alloc(), name));
}

Packet newPacket(const std::string& name)
{
    return Packet(orNoMemory(av_packet_alloc(), name));
}

CodecContext newCodecContext(const AVCodec* codec, const std::string& name)
{
    return CodecContext(orNoMemory(avcodec_alloc_context3(codec), name));
}

Scaler newScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int threads,
                 const std::string& name)
{
    Scaler scaler(orNoMemory(sws_alloc_context(), name));
    SwsContext* context = scaler.get();
    const auto set = [&](const char* key, std::int64_t value) {
        check(av_opt_set_int(context, key, value, 0), name, "cannot be converted");
    };
    set("srcw", width);
    set("srch", height);
    set("src_format", from);
    set("dstw", width);
    set("dsth", height);
    set("dst_format", to);
    set("sws_flags", SWS_BICUBIC);
    set("threads", threads);
    check(sws_init_context(context, nullptr, nullptr), name, "cannot be converted");
    return scaler;
}

std::string fileUrl(const std::string& path)
{
    return "file:" + path;
}

void silenceLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace zamcv::video::libav
