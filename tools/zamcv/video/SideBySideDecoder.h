// SideBySideDecoder: the packets of an intra-only codec that has no threads of
// its own (MJPEG), decoded several at once, each in a decoder context of its
// own, their frames handed on in packet order. Each packet decodes alone, so
// the frames are those one decoder gives. Private to the video layer.
//
//   auto decoder = SideBySideDecoder::open(codec, stream, name);  // null: decode as usual
//   decoder->decode(packets, decoded);  // packets in order; frames appended in order
#pragma once

#include "LibAv.h"

#include "detail/WorkPool.h"

#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zamcv::video {

// A decoded frame, or the failure that ends the frames where it stands.
struct Decoded
{
    libav::Frame frame;
    std::exception_ptr error;
};

class SideBySideDecoder
{
public:
    // Decoders for `stream`, one for each thread that can be started up to
    // eight, each refusing frames of more than `maxPixels`; null where the
    // codec is not intra-only, threads itself, or fewer than two threads
    // could be started.
    static std::unique_ptr<SideBySideDecoder> open(const AVCodec* codec, const AVStream& stream,
                                                   const std::string& name, int maxPixels);

    // Packets decoded at once: as many as there are decoders.
    int width() const { return static_cast<int>(m_decoders.size()); }

    // Decodes up to width() packets side by side and appends their frames to
    // `out` in packet order, up to and with the first failure.
    void decode(std::vector<libav::Packet>& packets, std::deque<Decoded>& out);
    // Appends the frames the decoders still hold after the last packet.
    void flush(std::deque<Decoded>& out);

private:
    SideBySideDecoder(std::vector<libav::CodecContext> decoders, std::string name);

    std::vector<libav::CodecContext> m_decoders;
    std::string m_name;
    detail::WorkPool m_pool;
};

}  // namespace zamcv::video
