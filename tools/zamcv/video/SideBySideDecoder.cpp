// SideBySideDecoder: one decoder context per packet of a batch on the pool's
// threads; each packet's frames, or its failure, kept apart and appended in
// order.
#include "SideBySideDecoder.h"

#include <algorithm>
#include <thread>

namespace zamcv::video {

namespace {

const int kMostDecoders = 8;

// Whether each packet of `codec`'s streams decodes alone and the codec has no
// threads of its own to decode them with.
bool decodesAlone(const AVCodec& codec)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.id);
    return descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) &&
           !(codec.capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS));
}

// Sends `packet` (null: the end of the stream) and appends the frames that
// come out, then the failure if one came.
void decodeInto(AVCodecContext* decoder, const AVPacket* packet, std::vector<Decoded>& out,
                const std::string& name)
{
    const libav::MmxCleared cleared;  // on the pool's threads, whose next part may be float code
    try {
        libav::check(avcodec_send_packet(decoder, packet), name, "cannot be decoded");
        for (;;) {
            libav::Frame frame = libav::newFrame(name);
            const int result = avcodec_receive_frame(decoder, frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            libav::check(result, name, "cannot be decoded");
            out.push_back({std::move(frame), nullptr});
        }
    } catch (...) {
        out.push_back({nullptr, std::current_exception()});
    }
}

// Appends each packet's results in order, ending at the first failure.
void appendInOrder(std::vector<std::vector<Decoded>>& results, std::deque<Decoded>& out)
{
    for (std::vector<Decoded>& packet : results)
        for (Decoded& decoded : packet) {
            const bool failed = decoded.error != nullptr;
            out.push_back(std::move(decoded));
            if (failed)
                return;
        }
}

}  // namespace

std::unique_ptr<SideBySideDecoder> SideBySideDecoder::open(const AVCodec* codec,
                                                           const AVStream& stream,
                                                           const std::string& name, int maxPixels)
{
    const int threads =
        std::min<int>(kMostDecoders, static_cast<int>(std::thread::hardware_concurrency()));
    if (!codec || !decodesAlone(*codec) || threads < 2)
        return nullptr;
    std::vector<libav::CodecContext> decoders;
    for (int i = 0; i < threads; ++i) {
        libav::CodecContext decoder = libav::newCodecContext(codec, name);
        libav::check(avcodec_parameters_to_context(decoder.get(), stream.codecpar), name,
                     "cannot be decoded");
        decoder->pkt_timebase = stream.time_base;
        decoder->thread_count = 1;
        decoder->max_pixels = maxPixels;
        libav::check(avcodec_open2(decoder.get(), codec, nullptr), name, "cannot be decoded");
        decoders.push_back(std::move(decoder));
    }
    std::unique_ptr<SideBySideDecoder> decoder(new SideBySideDecoder(std::move(decoders), name));
    if (decoder->m_pool.threads() < 2)
        return nullptr;
    return decoder;
}

SideBySideDecoder::SideBySideDecoder(std::vector<libav::CodecContext> decoders, std::string name)
    : m_decoders(std::move(decoders)),
      m_name(std::move(name)),
      m_pool(static_cast<int>(m_decoders.size()))
{
}

void SideBySideDecoder::decode(std::vector<libav::Packet>& packets, std::deque<Decoded>& out)
{
    std::vector<std::vector<Decoded>> results(packets.size());
    m_pool.run(static_cast<int>(packets.size()), [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        decodeInto(m_decoders[at].get(), packets[at].get(), results[at], m_name);
    });
    appendInOrder(results, out);
}

void SideBySideDecoder::flush(std::deque<Decoded>& out)
{
    std::vector<std::vector<Decoded>> results(m_decoders.size());
    for (std::size_t i = 0; i < m_decoders.size(); ++i)
        decodeInto(m_decoders[i].get(), nullptr, results[i], m_name);
    appendInOrder(results, out);
}

}  // namespace zamcv::video
