// VideoReader: demuxing and decoding as plain steps (read a packet, send it,
// receive frames), and the frames' grey views and BGR conversions.
#include "VideoReader.h"

#include "FreeList.h"
#include "LibAv.h"
#include "SideBySideDecoder.h"
#include "Url.h"

extern "C" {
#ifdef ZAMCV_HAVE_AVDEVICE
#include <libavdevice/avdevice.h>
#endif
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zamcv::video {

namespace {

// The integer in an enum field of a frame that the decoder copied from the
// stream: some are any byte of it (MPEG-4's matrix coefficients), beyond the
// enum's values, so they are read as integers and never loaded as the enum.
template <typename Enum>
int streamValue(const Enum& field)
{
    static_assert(sizeof(Enum) == sizeof(int), "FFmpeg's enums are ints");
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// Whether the first plane of `format` is its 8-bit luma, one byte a pixel:
// planar YUV and grey formats, not packed, RGB or palette ones.
bool hasLumaPlane(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || descriptor->nb_components == 0)
        return false;
    const std::uint64_t notLuma = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                  AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                                  AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_FLOAT;
    const AVComponentDescriptor& first = descriptor->comp[0];
    return !(descriptor->flags & notLuma) && first.plane == 0 && first.step == 1 &&
           first.offset == 0 && first.shift == 0 && first.depth == 8;
}

// Converts decoded frames to another pixel format of the same size with
// swscale, as ffmpeg's own format conversion does: bicubic, with the frame's
// colour matrix and range. Keeps its scaler while the frames stay alike; a
// scaler is made anew otherwise, since swscale's cached one would keep the
// range of a full-range (yuvj) format for the next. swscale writes whole
// blocks of pixels, past the end of a row whose width is not a multiple of the
// block, so it converts into a frame FFmpeg pads for that, and the rows are
// copied out: the caller's picture gets not a byte beside it.
class Converter
{
public:
    void convert(const AVFrame& frame, AVPixelFormat to, cv::Mat& out, const std::string& name)
    {
        const auto from = static_cast<AVPixelFormat>(frame.format);
        const Key key{frame.width,
                      frame.height,
                      from,
                      to,
                      streamValue(frame.colorspace),
                      streamValue(frame.color_range)};
        if (!m_scaler || !(key == m_key)) {
            m_scaler.reset(sws_getContext(frame.width, frame.height, from, frame.width,
                                          frame.height, to, SWS_BICUBIC, nullptr, nullptr,
                                          nullptr));
            if (!m_scaler)
                throw cannotConvert(name, from);
            takeColourDetails(frame);
            m_converted = paddedFrame(frame, to, name);
            m_key = key;
        }
        if (sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, frame.height,
                      m_converted->data, m_converted->linesize) != out.rows)
            throw cannotConvert(name, from);
        cv::Mat(out.size(), out.type(), m_converted->data[0],
                static_cast<size_t>(m_converted->linesize[0]))
            .copyTo(out);
    }

private:
    static VideoError cannotConvert(const std::string& name, AVPixelFormat from)
    {
        const char* format = av_get_pix_fmt_name(from);
        return VideoError(name, std::string("cannot be converted from ") +
                                    (format ? format : "its pixel format"));
    }

    struct Key
    {
        int width = 0, height = 0;
        AVPixelFormat from = AV_PIX_FMT_NONE, to = AV_PIX_FMT_NONE;
        int space = AVCOL_SPC_UNSPECIFIED;
        int range = AVCOL_RANGE_UNSPECIFIED;
        bool operator==(const Key& o) const
        {
            return width == o.width && height == o.height && from == o.from && to == o.to &&
                   space == o.space && range == o.range;
        }
    };

    // A frame of `frame`'s size in the pixel format `to`, with FFmpeg's own padding.
    static libav::Frame paddedFrame(const AVFrame& frame, AVPixelFormat to, const std::string& name)
    {
        libav::Frame padded = libav::newFrame(name);
        padded->format = to;
        padded->width = frame.width;
        padded->height = frame.height;
        libav::check(av_frame_get_buffer(padded.get(), 0), name, "cannot be converted");
        return padded;
    }

    // The frame's matrix, and its range where it states one. Both calls
    // return -1 for pairs of formats they do not apply to; swscale's own
    // defaults then stand, so neither return is an error.
    void takeColourDetails(const AVFrame& frame)
    {
        int* fromTable = nullptr;
        int* toTable = nullptr;
        int fromFull = 0, toFull = 0, brightness = 0, contrast = 1 << 16, saturation = 1 << 16;
        SwsContext* scaler = m_scaler.get();
        if (sws_getColorspaceDetails(scaler, &fromTable, &fromFull, &toTable, &toFull, &brightness,
                                     &contrast, &saturation) < 0)
            return;
        // swscale takes the matrix as an integer, and its default for one it does not know.
        const int range = streamValue(frame.color_range);
        if (range != AVCOL_RANGE_UNSPECIFIED)
            fromFull = range == AVCOL_RANGE_JPEG;
        sws_setColorspaceDetails(scaler, sws_getCoefficients(streamValue(frame.colorspace)),
                                 fromFull, toTable, toFull, brightness, contrast, saturation);
    }

    libav::Scaler m_scaler;
    libav::Frame m_converted;
    Key m_key;
};

// The clockwise turn that `video`'s display matrix asks for, as ffmpeg
// reads it for -autorotate: 90, 180 or 270, and 0 for none or another angle.
int displayRotationOf(const AVStream& video)
{
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&video, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double angle = -std::round(av_display_rotation_get(matrix));
    if (std::isnan(angle))
        return 0;
    const int turn = static_cast<int>(std::lround(angle)) % 360;
    const int clockwise = turn < 0 ? turn + 360 : turn;
    return clockwise % 90 == 0 ? clockwise : 0;
}

// Turns `from` clockwise by `rotation` degrees (90, 180 or 270) into `to`.
void turn(const cv::Mat& from, cv::Mat& to, int rotation)
{
    const int code = rotation == 90    ? cv::ROTATE_90_CLOCKWISE
                     : rotation == 180 ? cv::ROTATE_180
                                       : cv::ROTATE_90_COUNTERCLOCKWISE;
    cv::rotate(from, to, code);
}

}  // namespace

// The BGR converters that a reader's frames share: one for each thread
// converting at once, so that frames drawn on several threads convert side by
// side.
using BgrConverters = FreeList<Converter>;

struct VideoFrame::Data
{
    libav::Frame picture;
    std::shared_ptr<const std::string> name;
    std::shared_ptr<BgrConverters> bgr;
    std::int64_t index = 0;
    Timestamp time;
    int rotation = 0;  // clockwise, given to the stored picture
    cv::Mat grey;      // a view of the luma plane, or its own pixels
};

VideoFrame::VideoFrame(std::unique_ptr<Data> data)
    : m(std::move(data))
{
}
VideoFrame::VideoFrame(VideoFrame&&) noexcept = default;
VideoFrame& VideoFrame::operator=(VideoFrame&&) noexcept = default;
VideoFrame::~VideoFrame() = default;

std::int64_t VideoFrame::index() const
{
    return m->index;
}
Timestamp VideoFrame::time() const
{
    return m->time;
}
const cv::Mat& VideoFrame::grey() const
{
    return m->grey;
}

void VideoFrame::toBgr(cv::Mat& bgr) const
{
    const AVFrame& picture = *m->picture;
    const bool across = m->rotation == 90 || m->rotation == 270;
    const cv::Size size =
        across ? cv::Size(picture.height, picture.width) : cv::Size(picture.width, picture.height);
    if (bgr.type() != CV_8UC3 || bgr.size() != size)
        throw std::invalid_argument(
            "VideoFrame::toBgr: the picture must be 8-bit BGR of the frame's size");
    if (m->rotation == 0) {
        m->bgr->use([&](Converter& converter) {
            converter.convert(picture, AV_PIX_FMT_BGR24, bgr, *m->name);
        });
        return;
    }
    cv::Mat stored(picture.height, picture.width, CV_8UC3);
    m->bgr->use([&](Converter& converter) {
        converter.convert(picture, AV_PIX_FMT_BGR24, stored, *m->name);
    });
    turn(stored, bgr, m->rotation);
}

struct VideoReader::Impl
{
    // Opens `url` (with `format` and `options` where given: null otherwise),
    // naming it `name` in errors. Takes `options`.
    Impl(const std::string& name, const std::string& url, const AVInputFormat* format,
         AVDictionary* options, int maxPixels, LiveSettings live = {});

    std::optional<VideoFrame> read();
    void seek(std::int64_t start);
    void keepStoredOrientation();
    void sendNextPacket();
    // Decodes side by side from now on, where the codec allows it.
    void decodeSideBySide();
    std::optional<VideoFrame> readSideBySide();
    // Decodes the next packets side by side into `ready`; after the last,
    // the decoders' remaining frames too.
    void decodeNextPackets();
    bool beforeFirst(const AVFrame& picture) const;
    std::int64_t startTicks() const;
    VideoFrame frameOf(libav::Frame picture);
    int findStreamInfo();
    void checkPixels(cv::Size size) const;
    int tryOpenDecoder(const AVCodec* codec, const AVStream& video, int threads);

    // The interrupt callback: a blocking libav call ends once the stop is
    // asked for, or when it has waited past the deadline.
    static int interrupted(void* self);
    void startWaiting();
    // Throws for an interrupted call that was not stopped.
    void checkTimedOut(const char* problem) const;

    std::shared_ptr<const std::string> name;
    int maxPixels;
    LiveSettings live;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool stopped = false;   // a call ended at the stop request
    bool timedOut = false;  // a call ended at the deadline
    libav::InputContext input;
    int stream = -1;
    libav::CodecContext decoder;
    std::unique_ptr<SideBySideDecoder> sideBySide;  // decodes instead of `decoder` where set
    std::deque<Decoded> ready;                      // its frames not yet handed out, in order
    bool drained = false;                           // it has decoded the last packet
    libav::Packet packet;
    libav::Frame decoded;
    Converter greyConverter;
    std::shared_ptr<BgrConverters> bgrConverters = std::make_shared<BgrConverters>();
    VideoInfo info;
    std::int64_t nextIndex = 0;
    std::int64_t firstPts = AV_NOPTS_VALUE;  // after seek(): earlier frames are dropped
    std::optional<VideoError> readError;     // thrown once the decoder is drained
};

VideoReader::Impl::Impl(const std::string& name_, const std::string& url,
                        const AVInputFormat* format, AVDictionary* options, int maxPixels_,
                        LiveSettings live_)
    : name(std::make_shared<const std::string>(name_)),
      maxPixels(maxPixels_),
      live(std::move(live_))
{
    const libav::MmxCleared cleared;  // the stream's probe decodes frames
    libav::silenceLog();
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) {
        av_dict_free(&options);
        libav::check(AVERROR(ENOMEM), name_, "cannot be opened");
    }
    opened->interrupt_callback = {&Impl::interrupted, this};
    startWaiting();
    const int result =
        avformat_open_input(&opened, url.c_str(), format, &options);  // frees on failure
    av_dict_free(&options);
    checkTimedOut("cannot be opened");
    libav::check(result, name_, "cannot be opened");
    input.reset(opened);
    // The sizes the container declares: probing a stream whose frames are
    // refused leaves it none.
    std::vector<cv::Size> declared;
    for (unsigned i = 0; i < opened->nb_streams; ++i)
        declared.emplace_back(opened->streams[i]->codecpar->width,
                              opened->streams[i]->codecpar->height);
    startWaiting();
    const int probed = findStreamInfo();
    checkTimedOut("cannot be read");
    libav::check(probed, name_, "cannot be read");

    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream == AVERROR_STREAM_NOT_FOUND)
        throw VideoError(name_, "holds no video");
    libav::check(stream, name_, "cannot be decoded");
    const AVStream& video = *opened->streams[stream];
    if (stream < static_cast<int>(declared.size()))
        checkPixels(declared[stream]);
    checkPixels({video.codecpar->width, video.codecpar->height});

    // A thread a core; where the decoder cannot start them (a process or an
    // address-space limit), it decodes on the calling thread instead.
    int decoding = tryOpenDecoder(codec, video, 0);
    if (decoding < 0)
        decoding = tryOpenDecoder(codec, video, 1);
    libav::check(decoding, name_, "cannot be decoded");
    packet = libav::newPacket(name_);
    decoded = libav::newFrame(name_);

    const char* pixelFormat = av_get_pix_fmt_name(decoder->pix_fmt);
    info.width = video.codecpar->width;
    info.height = video.codecpar->height;
    info.pixelFormat = pixelFormat ? pixelFormat : "";
    info.frameRate =
        libav::toRational(av_guess_frame_rate(opened, opened->streams[stream], nullptr));
    info.timeBase = libav::toRational(video.time_base);
    info.frameCount = video.nb_frames;
    if (video.duration != AV_NOPTS_VALUE)
        info.duration = static_cast<double>(video.duration) * av_q2d(video.time_base);
    else if (opened->duration != AV_NOPTS_VALUE)
        info.duration = static_cast<double>(opened->duration) / AV_TIME_BASE;
    info.codec = avcodec_get_name(video.codecpar->codec_id);
    info.container = opened->iformat->name;
    info.displayRotation = displayRotationOf(video);
    info.rotation = info.displayRotation;
    if (info.rotation == 90 || info.rotation == 270)
        std::swap(info.width, info.height);
}

void VideoReader::Impl::keepStoredOrientation()
{
    if (info.rotation == 90 || info.rotation == 270)
        std::swap(info.width, info.height);
    info.rotation = 0;
}

int VideoReader::Impl::interrupted(void* self)
{
    Impl& impl = *static_cast<Impl*>(self);
    if (impl.live.stopRequested && impl.live.stopRequested())
        impl.stopped = true;
    else if (std::chrono::steady_clock::now() > impl.deadline)
        impl.timedOut = true;
    return impl.stopped || impl.timedOut;
}

void VideoReader::Impl::startWaiting()
{
    timedOut = false;
    if (live.timeoutSeconds > 0)
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(live.timeoutSeconds));
}

void VideoReader::Impl::checkTimedOut(const char* problem) const
{
    if (timedOut && !stopped)
        throw VideoError(*name, std::string(problem) + ": nothing came within " +
                                    cv::format("%g", live.timeoutSeconds) + " s");
}

// Throws PixelLimitError when frames of `size` are over the limit.
void VideoReader::Impl::checkPixels(cv::Size size) const
{
    if (static_cast<std::int64_t>(size.width) * size.height > maxPixels)
        throw PixelLimitError(*name, size.width, size.height, maxPixels);
}

// avformat_find_stream_info's result. The frames it decodes to learn the
// streams are held to the pixel limit, as the reader's own are.
int VideoReader::Impl::findStreamInfo()
{
    std::vector<AVDictionary*> options(input->nb_streams, nullptr);
    int result = 0;
    for (AVDictionary*& codec : options)
        if (result >= 0)
            result = av_dict_set_int(&codec, "max_pixels", maxPixels, 0);
    if (result >= 0)
        result = avformat_find_stream_info(input.get(), options.data());
    for (AVDictionary*& codec : options)
        av_dict_free(&codec);
    return result;
}

// avcodec_open2's result for a new decoder on `threads` threads (0: one a core).
int VideoReader::Impl::tryOpenDecoder(const AVCodec* codec, const AVStream& video, int threads)
{
    decoder = libav::newCodecContext(codec, *name);
    libav::check(avcodec_parameters_to_context(decoder.get(), video.codecpar), *name,
                 "cannot be decoded");
    decoder->pkt_timebase = video.time_base;
    decoder->thread_count = threads;
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // FFmpeg refuses a larger frame before it makes a buffer for it.
    decoder->max_pixels = maxPixels;
    return avcodec_open2(decoder.get(), codec, nullptr);
}

std::optional<VideoFrame> VideoReader::Impl::read()
{
    const libav::MmxCleared cleared;
    if (sideBySide)
        return readSideBySide();
    for (;;) {
        if (stopped)
            return std::nullopt;
        const int result = avcodec_receive_frame(decoder.get(), decoded.get());
        if (result == AVERROR_EOF) {
            if (readError)
                throw *readError;
            return std::nullopt;
        }
        if (result != AVERROR(EAGAIN)) {
            libav::check(result, *name, "cannot be decoded");
            if (beforeFirst(*decoded)) {
                av_frame_unref(decoded.get());
                continue;
            }
            libav::Frame picture = libav::newFrame(*name);
            av_frame_move_ref(picture.get(), decoded.get());
            return frameOf(std::move(picture));
        }
        sendNextPacket();
    }
}

// As ffmpeg does for -ss: the target is on the container's clock, and where
// the container seeks by decoding time and the codec reorders frames, the seek
// aims 3/23 s early, so that the key frame it finds precedes every frame from
// the target on.
void VideoReader::Impl::seek(std::int64_t start)
{
    const libav::MmxCleared cleared;
    const AVStream& video = *input->streams[stream];
    const std::int64_t target =
        (input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time) + start;
    std::int64_t aim = target;
    if (!(input->iformat->flags & AVFMT_SEEK_TO_PTS) && video.codecpar->video_delay)
        aim -= 3 * AV_TIME_BASE / 23;
    // Its result is not an error: a refused seek, like ffmpeg's, only means
    // decoding from where the input stands, the start. A pipe is not asked:
    // a demuxer would read on through it in search of the place.
    startWaiting();
    if (!input->pb || (input->pb->seekable & AVIO_SEEKABLE_NORMAL))
        static_cast<void>(avformat_seek_file(input.get(), -1, INT64_MIN, aim, aim, 0));
    firstPts = ticksOf(target, info.timeBase);
}

// Whether a decoded frame comes before the first that seek() asked for. A
// frame without a time is kept, as ffmpeg keeps it.
bool VideoReader::Impl::beforeFirst(const AVFrame& picture) const
{
    return firstPts != AV_NOPTS_VALUE && picture.best_effort_timestamp != AV_NOPTS_VALUE &&
           picture.best_effort_timestamp < firstPts;
}

// The container's start time in the stream's time base: frame times count
// from it.
std::int64_t VideoReader::Impl::startTicks() const
{
    if (input->start_time == AV_NOPTS_VALUE)
        return 0;
    return ticksOf(input->start_time, info.timeBase);
}

// Sends the decoder the next packet of the video stream, or the end of the
// stream after the last. A read that the stop request ended sends nothing. A
// read that fails ends the stream too, so that the decoder gives up the
// frames it holds (one a thread) before read() throws the failure.
void VideoReader::Impl::sendNextPacket()
{
    for (;;) {
        startWaiting();
        const int result = av_read_frame(input.get(), packet.get());
        if (stopped)
            return;
        checkTimedOut("cannot be read");
        if (result < 0) {
            if (result != AVERROR_EOF)
                readError.emplace(*name, "cannot be read: " + libav::errorText(result));
            libav::check(avcodec_send_packet(decoder.get(), nullptr), *name, "cannot be decoded");
            return;
        }
        const bool video = packet->stream_index == stream;
        const int sent = video ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        libav::check(sent, *name, "cannot be decoded");
        if (video)
            return;
    }
}

void VideoReader::Impl::decodeSideBySide()
{
    const AVStream& video = *input->streams[stream];
    sideBySide = SideBySideDecoder::open(decoder->codec, video, *name, maxPixels);
}

std::optional<VideoFrame> VideoReader::Impl::readSideBySide()
{
    for (;;) {
        while (!ready.empty()) {
            Decoded next = std::move(ready.front());
            ready.pop_front();
            if (next.error)
                std::rethrow_exception(next.error);
            if (!beforeFirst(*next.frame))
                return frameOf(std::move(next.frame));
        }
        if (drained)
            return std::nullopt;
        decodeNextPackets();
    }
}

// A read that fails after some packets were read comes after their frames,
// where one decoder would have met it.
void VideoReader::Impl::decodeNextPackets()
{
    std::vector<libav::Packet> packets;
    std::exception_ptr failure;
    try {
        while (static_cast<int>(packets.size()) < sideBySide->width()) {
            libav::Packet next = libav::newPacket(*name);
            const int result = av_read_frame(input.get(), next.get());
            if (result == AVERROR_EOF) {
                drained = true;
                break;
            }
            libav::check(result, *name, "cannot be read");
            if (next->stream_index == stream)
                packets.push_back(std::move(next));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    sideBySide->decode(packets, ready);
    if (failure) {
        ready.push_back({nullptr, failure});
        drained = true;
    } else if (drained) {
        sideBySide->flush(ready);
    }
}

VideoFrame VideoReader::Impl::frameOf(libav::Frame picture)
{
    auto data = std::make_unique<VideoFrame::Data>();
    data->name = name;
    data->bgr = bgrConverters;
    data->index = nextIndex++;
    // A frame without a time of its own is placed by its index at the frame rate.
    const AVRational timeBase = libav::toAVRational(info.timeBase);
    std::int64_t ticks = picture->best_effort_timestamp;
    if (ticks == AV_NOPTS_VALUE)
        ticks =
            info.frameRate.num > 0
                ? av_rescale_q(data->index, av_inv_q(libav::toAVRational(info.frameRate)), timeBase)
                : data->index;
    else
        ticks -= startTicks();
    data->time = {ticks, info.timeBase};
    data->rotation = info.rotation;
    // The luma plane is viewed only where its rows run downwards.
    if (hasLumaPlane(static_cast<AVPixelFormat>(picture->format)) && picture->linesize[0] > 0) {
        data->grey = cv::Mat(picture->height, picture->width, CV_8UC1, picture->data[0],
                             static_cast<size_t>(picture->linesize[0]));
    } else {
        data->grey.create(picture->height, picture->width, CV_8UC1);
        greyConverter.convert(*picture, AV_PIX_FMT_GRAY8, data->grey, *name);
    }
    if (data->rotation != 0) {
        cv::Mat stored = data->grey;
        data->grey = cv::Mat();
        turn(stored, data->grey, data->rotation);
    }
    data->picture = std::move(picture);
    return VideoFrame(std::move(data));
}

namespace {

void setOption(AVDictionary** options, const char* key, const std::string& value,
               const std::string& name)
{
    const int result = av_dict_set(options, key, value.c_str(), 0);
    if (result < 0)
        av_dict_free(options);
    libav::check(result, name, "cannot be opened");
}

// Only the file protocol, for the file and for anything it refers to.
AVDictionary* fileOptions(const std::string& path)
{
    AVDictionary* options = nullptr;
    setOption(&options, "protocol_whitelist", "file", path);
    return options;
}

// The containers that open other files by the names they hold: a
// concatenation, playlists and manifests, image sequences, subtitles beside
// their index. Those files would escape the checks that a local input passes
// (a regular file, not a FIFO that blocks past any stop request, nor a
// device that never ends), so such containers are read from no local file,
// as no URL scheme reads them either.
bool opensNamedFiles(const AVInputFormat& format)
{
    static const char* const opening[] = {"concat", "hls", "dash", "imf", "image2", "vobsub"};
    return std::any_of(std::begin(opening), std::end(opening),
                       [&format](const char* name) { return std::strcmp(format.name, name) == 0; });
}

// The container of the file at `url`, probed as avformat_open_input probes
// it; throws VideoError for one that opens named files.
const AVInputFormat* probedFormat(const std::string& path, const std::string& url)
{
    AVDictionary* options = fileOptions(path);
    AVIOContext* io = nullptr;
    const int opened = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    libav::check(opened, path, "cannot be opened");
    const AVInputFormat* format = nullptr;
    const int probed = av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0);
    avio_closep(&io);
    libav::check(probed, path, "cannot be opened");
    if (opensNamedFiles(*format))
        throw VideoError(path, std::string("is a container that opens other files (") +
                                   format->name + "); give the videos it names themselves");
    return format;
}

}  // namespace

VideoReader::VideoReader(const std::string& path, int maxPixels)
{
    const std::string url = libav::fileUrl(path);
    const AVInputFormat* format = probedFormat(path, url);
    m = std::make_unique<Impl>(path, url, format, fileOptions(path), maxPixels);
    m->decodeSideBySide();
}

VideoReader::VideoReader(std::unique_ptr<Impl> impl)
    : m(std::move(impl))
{
}

VideoReader VideoReader::standardInput(const LiveSettings& live, int maxPixels)
{
    AVDictionary* options = nullptr;
    setOption(&options, "protocol_whitelist", "pipe", "standard input");
    return VideoReader(
        std::make_unique<Impl>("standard input", "pipe:0", nullptr, options, maxPixels, live));
}

VideoReader VideoReader::url(const std::string& url, const LiveSettings& live, int maxPixels)
{
    const std::string name = maskedUrl(url);
    const UrlScheme* scheme = urlSchemeOf(url);
    if (!scheme)
        throw VideoError(name, "is not a network URL");
    AVDictionary* options = nullptr;
    setOption(&options, "protocol_whitelist", scheme->protocols, name);
    setOption(&options, "format_whitelist", scheme->formats, name);
    if (live.timeoutSeconds > 0) {
        // Connecting and each read, in microseconds, for the protocols and
        // demuxers that wait on a socket themselves.
        const std::string micro = std::to_string(std::llround(live.timeoutSeconds * 1e6));
        setOption(&options, "rw_timeout", micro, name);
        setOption(&options, "timeout", micro, name);
    }
    return VideoReader(std::make_unique<Impl>(name, url, nullptr, options, maxPixels, live));
}

VideoReader VideoReader::camera(const std::string& device, const LiveSettings& live, int maxPixels)
{
#ifdef ZAMCV_HAVE_AVDEVICE
    static std::once_flag registered;
    std::call_once(registered, avdevice_register_all);
#ifdef _WIN32
    const char* const formatName = "dshow";
#else
    const char* const formatName = "video4linux2";
#endif
    const AVInputFormat* format = av_find_input_format(formatName);
    if (!format)
        throw VideoError(device, std::string("cannot be opened: this FFmpeg has no ") + formatName +
                                     " input");
    return VideoReader(std::make_unique<Impl>(device, device, format, nullptr, maxPixels, live));
#else
    static_cast<void>(live);
    static_cast<void>(maxPixels);
    throw VideoError(device,
                     "cannot be opened: this zamcv is built without camera input (libavdevice)");
#endif
}

VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;
VideoReader::~VideoReader() = default;

const VideoInfo& VideoReader::info() const
{
    return m->info;
}
std::optional<VideoFrame> VideoReader::read()
{
    return m->read();
}
void VideoReader::seek(std::int64_t start)
{
    m->seek(start);
}
void VideoReader::keepStoredOrientation()
{
    m->keepStoredOrientation();
}

}  // namespace zamcv::video
