// LibAv: FFmpeg's errors as VideoErrors, its objects allocated or refused, and
// the x87 registers freed after its MMX code.
#include "LibAv.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <mutex>

namespace zamcv::video::libav {

std::string errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The return value can be ignored: for a code it does not know, av_strerror still writes a
    // generic text with the number.
    av_strerror(error, text, sizeof text);
    return text;
}

int check(int result, const std::string& name, const char* problem)
{
    // FFmpeg's error codes are negative, so zero and positive results, such as a stream index,
    // pass through.
    if (result < 0)
        throw VideoError(name, std::string(problem) + ": " + errorText(result));
    return result;
}

namespace {

template <typename T>
T* orNoMemory(T* object, const std::string& name)
{
    // ENOMEM's code is negative, so check() throws here and a null never reaches the handle.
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

std::string fileUrl(const std::string& path)
{
    return "file:" + path;
}

MmxCleared::~MmxCleared()
{
#if defined(__i386__)
    // Asked at run time, since emms is an illegal instruction on a processor without MMX.
    if (av_get_cpu_flags() & AV_CPU_FLAG_MMX)
        __asm__ volatile("emms");
#endif
}

void silenceLog()
{
    // The log level is process-wide; later calls leave it as it stands then.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace zamcv::video::libav
