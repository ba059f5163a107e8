// VideoWriter: the encoder and the muxer chosen by extension, then converting,
// encoding and muxing as plain steps, each return checked.
#include "VideoWriter.h"

#include "FreeList.h"
#include "LibAv.h"

#include "detail/Utf8Path.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zamcv::video {

namespace {

// libx264's preset: fast enough to keep up with tracking; its CRF (20 by
// default) is crisp enough for thin trails and text.
constexpr const char* kX264Preset = "veryfast";
// MPEG-4 Part 2's quantiser, where there is no libx264.
constexpr int kMpeg4Quality = 3;
// libvpx in real time at its fastest, so that VP8 and VP9 keep up with
// tracking, at a constant quality (VP8 takes it under a bit-rate ceiling).
constexpr const char* kVpxDeadline = "realtime";
constexpr const char* kVpxSpeed = "8";
constexpr const char* kVp9Crf = "30";
constexpr const char* kVp8Crf = "10";
constexpr const char* kVp8MaxBitRate = "8M";
// The time base of a video that keeps its input's times, where the input's
// counts too finely for MPEG-4 Part 2 (at most 65535 ticks a second): 60000
// holds the usual rates' periods exactly (24, 25, 30, 50, 60, 30000/1001).
constexpr AVRational kFineTimeBase = {1, 60000};
constexpr int kMaxTimeBaseDen = 65535;

struct CloseOutput
{
    void operator()(AVFormatContext* context) const
    {
        avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, CloseOutput>;

// An encoder, by FFmpeg's name and the name users know its format by.
struct Encoder
{
    const char* name;
    const char* format;
    bool evenSizes;  // in 4:2:0 its bitstream holds only even widths and heights
};

const Encoder kMjpeg{"mjpeg", "MJPEG", false};
const Encoder kX264{"libx264", "H.264", true};
const Encoder kMpeg4{"mpeg4", "MPEG-4 Part 2", false};
const Encoder kVp9{"libvpx-vp9", "VP9", false};
const Encoder kVp8{"libvpx", "VP8", false};

// A container the writer makes, and its encoders, best first: the first one
// FFmpeg here has is used.
struct Container
{
    const char* extension;
    const char* muxer;
    std::vector<const Encoder*> encoders;
    bool keepsTimes;        // holds each frame's own time, not only a rate
    const char* pipeFlags;  // its muxer's movflags on a pipe ("" for none); null: needs seeking
};

const std::vector<Container>& containers()
{
    static const std::vector<Container> table = {
        {".avi", "avi", {&kMjpeg}, false, nullptr},
        {".mp4", "mp4", {&kX264, &kMpeg4}, true, "frag_keyframe+empty_moov+default_base_moof"},
        {".mkv", "matroska", {&kX264, &kMpeg4}, true, ""},
        {".mov", "mov", {&kX264, &kMpeg4}, true, nullptr},
        {".webm", "webm", {&kVp9, &kVp8}, true, ""},
    };
    return table;
}

// What a video is written as.
struct Format
{
    const Container* container;
    const AVCodec* codec;
    const Encoder* encoder;
    AVPixelFormat pixelFormat;
};

// `path`'s extension in lower case.
std::string extensionOf(const std::string& path)
{
    return lowerExtension(std::filesystem::u8path(path));
}

const Container* findContainer(const std::string& extension)
{
    for (const Container& container : containers())
        if (extension == container.extension)
            return &container;
    return nullptr;
}

const Container& containerFor(const std::string& path)
{
    if (const Container* container = findContainer(extensionOf(path)))
        return *container;
    throw VideoError(path,
                     "is not a video type that can be written (" + writableVideoExtensions() + ")");
}

// The container of a streamable format's name ("mkv").
const Container& streamableContainer(const std::string& format)
{
    const Container* container = findContainer("." + format);
    if (!container || !container->pipeFlags)
        throw std::invalid_argument("VideoWriter: " + format + " is not a streamable format");
    return *container;
}

Format formatFor(const Container& container, const std::string& name, const VideoWriter::Note& note)
{
    for (const Encoder* encoder : container.encoders) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(encoder->name)) {
            if (note && encoder != container.encoders.front())
                note(name + ": no " + container.encoders.front()->format +
                     " encoder here, written as " + encoder->format);
            const AVPixelFormat pixels =
                codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
            return {&container, codec, encoder, pixels};
        }
    }
    std::string wanted = container.encoders.front()->format;
    for (std::size_t i = 1; i < container.encoders.size(); ++i)
        wanted += std::string(" or ") + container.encoders[i]->format;
    throw VideoError(name, "cannot be written: FFmpeg here has no " + wanted + " encoder");
}

// The size the encoder codes: `size`, made even where its bitstream needs it.
cv::Size codedSize(const Encoder& encoder, cv::Size size)
{
    if (!encoder.evenSizes)
        return size;
    return {size.width + size.width % 2, size.height + size.height % 2};
}

// BGR into JPEG's own full-range YCbCr 4:2:0 (`frame`'s planes), as a JPEG
// encoder makes it: OpenCV's YCrCb transform, and each chroma sample the
// average of its 2x2 pixels (an odd last column or row: of its own pixels,
// repeated). swscale has no fast path to full range: its general one takes
// four times as long, the costliest step of a frame.
void toJpegYuv(const cv::Mat& bgr, AVFrame& frame, cv::Mat& ycrcb, cv::Mat& even, cv::Mat& halved)
{
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    const auto plane = [&frame](int index, cv::Size size) {
        return cv::Mat(size, CV_8UC1, frame.data[index],
                       static_cast<std::size_t>(frame.linesize[index]));
    };
    cv::Mat luma = plane(0, bgr.size());
    cv::extractChannel(ycrcb, luma, 0);
    // Exactly half, so that each sample averages its own 2x2 block; an odd
    // size would spread every sample over a little less than two pixels.
    cv::copyMakeBorder(ycrcb, even, 0, bgr.rows % 2, 0, bgr.cols % 2, cv::BORDER_REPLICATE);
    const cv::Size chroma(even.cols / 2, even.rows / 2);
    cv::resize(even, halved, chroma, 0, 0, cv::INTER_AREA);
    cv::Mat blue = plane(1, chroma);
    cv::Mat red = plane(2, chroma);
    cv::extractChannel(halved, red, 1);
    cv::extractChannel(halved, blue, 2);
}

// Sets the quantiser of a codec that encodes at a fixed one.
void fixQuality(AVCodecContext& encoder, int quality)
{
    encoder.flags |= AV_CODEC_FLAG_QSCALE;
    encoder.global_quality = FF_QP2LAMBDA * quality;
}

// What one conversion at a time uses, kept from frame to frame: OpenCV's
// images on the way for MJPEG; for the others a scaler, and a frame of the
// coded size that the picture is copied into (its last column and row
// repeated into the padding), with FFmpeg's padding too, since swscale reads
// a little past the end of a BGR row.
struct Scaling
{
    libav::Scaler scaler;         // BGR to limited-range YUV; null for MJPEG
    libav::Frame padded;          // the scaler's input
    cv::Mat ycrcb, even, halved;  // MJPEG's conversion's
};

}  // namespace

struct VideoWriter::Picture::Data
{
    libav::Frame frame;  // in the encoder's pixel format
};

VideoWriter::Picture::Picture(std::unique_ptr<Data> data)
    : m(std::move(data))
{
}
VideoWriter::Picture::Picture(Picture&&) noexcept = default;
VideoWriter::Picture& VideoWriter::Picture::operator=(Picture&&) noexcept = default;
VideoWriter::Picture::~Picture() = default;

struct VideoWriter::Impl
{
    // Writes `url` (a file: URL or pipe:1, read only through `protocol`) as
    // `format`, naming it `name` in errors.
    Impl(const std::string& name, const std::string& url, const char* protocol,
         const Format& format, cv::Size size, const Settings& settings, const Note& note);

    void openEncoder(const Format& format, const Settings& settings);
    int tryOpenEncoder(const Format& format, const Settings& settings, int threads);
    void setOption(AVDictionary** options, const char* key, const char* value) const;
    void openFile(const std::string& url, const char* protocol, const Format& format, bool toPipe,
                  Rational frameRate);
    Picture convert(const cv::Mat& bgr) const;
    void convert(const cv::Mat& bgr, AVFrame& frame, Scaling& scaling) const;
    Scaling newScaling() const;
    void write(Picture picture, std::int64_t pts);
    std::int64_t ptsOf(Timestamp time);
    std::int64_t nextPts() const;
    void encode(const AVFrame* frame);
    void finish();

    // Set once the file is open, then only read: conversions read them on
    // other threads while frames are written.
    std::string path;
    cv::Size frameSize;
    cv::Size coded;                               // frameSize, or padded to even sizes
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // the encoder's
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    mutable FreeList<Scaling> scalings{[this] { return newScaling(); }};

    // Used by the writing thread alone.
    OutputContext output;
    libav::CodecContext encoder;
    AVStream* stream = nullptr;
    libav::Packet packet;
    std::string encoderName;
    bool constantRate = true;
    std::int64_t period = 1;                   // one frame at the rate, in the encoder's time base
    std::int64_t firstTicks = AV_NOPTS_VALUE;  // the first time given, in the encoder's time base
    std::int64_t lastPts = AV_NOPTS_VALUE;
    std::int64_t lastGap = 0;  // between the last two frames written
};

namespace {

// The encoder's time base: the rate's period, or the input's own ticks
// (coarsened where MPEG-4 Part 2 cannot count them).
AVRational encoderTimeBase(const VideoWriter::Settings& settings, bool constantRate)
{
    if (constantRate)
        return av_inv_q(libav::toAVRational(settings.frameRate));
    return settings.timeBase.den > kMaxTimeBaseDen ? kFineTimeBase
                                                   : libav::toAVRational(settings.timeBase);
}

void checkSettings(cv::Size size, const VideoWriter::Settings& settings)
{
    const Rational rate = settings.frameRate;
    const Rational base = settings.timeBase;
    if (size.width <= 0 || size.height <= 0 || rate.num <= 0 || rate.den <= 0)
        throw std::invalid_argument("VideoWriter: the size and the frame rate must be positive");
    if (base.num < 0 || base.den <= 0 || settings.crf < 0 || settings.crf > 51 ||
        settings.qscale < 2 || settings.qscale > 31)
        throw std::invalid_argument("VideoWriter: a time base, CRF or quantiser out of range");
}

}  // namespace

VideoWriter::Impl::Impl(const std::string& name, const std::string& url, const char* protocol,
                        const Format& format, cv::Size size, const Settings& settings,
                        const Note& note)
    : path(name),
      frameSize(size),
      coded(codedSize(*format.encoder, size))
{
    libav::silenceLog();
    constantRate = settings.timeBase.num == 0 || !format.container->keepsTimes;
    if (note && coded != size)
        note(name + ": " + format.encoder->format + " takes only even sizes; " +
             std::to_string(size.width) + "x" + std::to_string(size.height) + " is written as " +
             std::to_string(coded.width) + "x" + std::to_string(coded.height) +
             ", its last column or row repeated");
    AVFormatContext* allocated = nullptr;
    libav::check(
        avformat_alloc_output_context2(&allocated, nullptr, format.container->muxer, nullptr), path,
        "cannot be written");
    output.reset(allocated);
    openEncoder(format, settings);
    openFile(url, protocol, format, std::string(protocol) == "pipe", settings.frameRate);
    pixelFormat = encoder->pix_fmt;
    colorRange = encoder->color_range;
    period = std::max<std::int64_t>(
        1, av_rescale_q(1, av_inv_q(libav::toAVRational(settings.frameRate)), encoder->time_base));
    packet = libav::newPacket(path);
}

// A thread a core; where the encoder cannot start them (a process or an
// address-space limit), it encodes on the calling thread instead.
void VideoWriter::Impl::openEncoder(const Format& format, const Settings& settings)
{
    int opened = tryOpenEncoder(format, settings, 0);
    if (opened < 0)
        opened = tryOpenEncoder(format, settings, 1);
    libav::check(opened, path, "cannot be encoded");
}

// avcodec_open2's result for a new encoder on `threads` threads (0: one a core).
int VideoWriter::Impl::tryOpenEncoder(const Format& format, const Settings& settings, int threads)
{
    encoder = libav::newCodecContext(format.codec, path);
    encoderName = format.codec->name;
    encoder->width = coded.width;
    encoder->height = coded.height;
    encoder->pix_fmt = format.pixelFormat;
    encoder->framerate = libav::toAVRational(settings.frameRate);
    encoder->time_base = encoderTimeBase(settings, constantRate);
    encoder->thread_count = threads;
    encoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    if (encoderName == "mjpeg") {
        encoder->color_range = AVCOL_RANGE_JPEG;
        fixQuality(*encoder, settings.qscale);
    } else if (encoderName == "libx264") {
        setOption(&options, "preset", kX264Preset);
        setOption(&options, "crf", std::to_string(settings.crf).c_str());
    } else if (encoderName == "libvpx-vp9" || encoderName == "libvpx") {
        const bool vp9 = encoderName == "libvpx-vp9";
        setOption(&options, "deadline", kVpxDeadline);
        setOption(&options, "cpu-used", kVpxSpeed);
        setOption(&options, "crf", vp9 ? kVp9Crf : kVp8Crf);
        setOption(&options, "b", vp9 ? "0" : kVp8MaxBitRate);
    } else {
        fixQuality(*encoder, kMpeg4Quality);
    }
    const int opened = avcodec_open2(encoder.get(), format.codec, &options);
    av_dict_free(&options);
    return opened;
}

void VideoWriter::Impl::setOption(AVDictionary** options, const char* key, const char* value) const
{
    libav::check(av_dict_set(options, key, value, 0), path, "cannot be written");
}

void VideoWriter::Impl::openFile(const std::string& url, const char* protocol, const Format& format,
                                 bool toPipe, Rational frameRate)
{
    stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        libav::check(AVERROR(ENOMEM), path, "cannot be written");
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = stream->r_frame_rate = libav::toAVRational(frameRate);
    libav::check(avcodec_parameters_from_context(stream->codecpar, encoder.get()), path,
                 "cannot be written");

    // Only the protocol named: a name with a colon stays a file name.
    AVDictionary* options = nullptr;
    setOption(&options, "protocol_whitelist", protocol);
    const int opened = avio_open2(&output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    libav::check(opened, path, "cannot be written");
    AVDictionary* muxing = nullptr;
    if (toPipe && *format.container->pipeFlags)
        setOption(&muxing, "movflags", format.container->pipeFlags);
    const int written = avformat_write_header(output.get(), &muxing);
    av_dict_free(&muxing);
    libav::check(written, path, "cannot be written");
}

// A new frame of the encoder's pixel format, holding `bgr` converted.
VideoWriter::Picture VideoWriter::Impl::convert(const cv::Mat& bgr) const
{
    if (bgr.type() != CV_8UC3 || bgr.size() != frameSize)
        throw std::invalid_argument("VideoWriter: the frame must be 8-bit BGR of the video's size");
    auto picture = std::make_unique<Picture::Data>();
    picture->frame = libav::newFrame(path);
    AVFrame& frame = *picture->frame;
    frame.format = pixelFormat;
    frame.width = coded.width;
    frame.height = coded.height;
    frame.color_range = colorRange;
    libav::check(av_frame_get_buffer(&frame, 0), path, "cannot be encoded");
    scalings.use([&](Scaling& scaling) { convert(bgr, frame, scaling); });
    return Picture(std::move(picture));
}

// Converts `bgr` into `frame`. swscale reads a little past the end of a BGR
// row, so its pixels go through a padded frame of FFmpeg's own rather than
// being read where the caller keeps them.
void VideoWriter::Impl::convert(const cv::Mat& bgr, AVFrame& frame, Scaling& scaling) const
{
    const libav::MmxCleared cleared;
    if (!scaling.scaler) {
        toJpegYuv(bgr, frame, scaling.ycrcb, scaling.even, scaling.halved);
        return;
    }
    const AVFrame& source = *scaling.padded;
    cv::Mat padded(coded, CV_8UC3, source.data[0], static_cast<std::size_t>(source.linesize[0]));
    cv::copyMakeBorder(bgr, padded, 0, coded.height - bgr.rows, 0, coded.width - bgr.cols,
                       cv::BORDER_REPLICATE);
    libav::check(sws_scale_frame(scaling.scaler.get(), &frame, &source), path, "cannot be encoded");
}

Scaling VideoWriter::Impl::newScaling() const
{
    Scaling scaling;
    if (pixelFormat == AV_PIX_FMT_YUVJ420P)
        return scaling;
    scaling.scaler.reset(sws_getContext(coded.width, coded.height, AV_PIX_FMT_BGR24, coded.width,
                                        coded.height, pixelFormat, SWS_BICUBIC, nullptr, nullptr,
                                        nullptr));
    if (!scaling.scaler)
        libav::check(AVERROR(ENOMEM), path, "cannot be encoded");
    scaling.padded = libav::newFrame(path);
    AVFrame& padded = *scaling.padded;
    padded.format = AV_PIX_FMT_BGR24;
    padded.width = coded.width;
    padded.height = coded.height;
    libav::check(av_frame_get_buffer(&padded, 0), path, "cannot be encoded");
    // What swscale reads past the rows is the same in every frame and every run.
    std::memset(padded.buf[0]->data, 0, padded.buf[0]->size);
    return scaling;
}

// `time` in the encoder's time base, from the first frame's, and after the
// last frame's.
std::int64_t VideoWriter::Impl::ptsOf(Timestamp time)
{
    if (constantRate || time.timeBase.num <= 0 || time.timeBase.den <= 0)
        return nextPts();
    const std::int64_t ticks =
        av_rescale_q(time.ticks, libav::toAVRational(time.timeBase), encoder->time_base);
    if (firstTicks == AV_NOPTS_VALUE)
        firstTicks = ticks;
    const std::int64_t pts = ticks - firstTicks;
    return lastPts == AV_NOPTS_VALUE || pts > lastPts ? pts : lastPts + 1;
}

// One frame period after the last frame.
std::int64_t VideoWriter::Impl::nextPts() const
{
    return lastPts == AV_NOPTS_VALUE ? 0 : lastPts + period;
}

void VideoWriter::Impl::write(Picture picture, std::int64_t pts)
{
    AVFrame& frame = *picture.m->frame;
    if (lastPts != AV_NOPTS_VALUE)
        lastGap = pts - lastPts;
    lastPts = pts;
    frame.pts = pts;
    frame.quality = encoder->global_quality;
    encode(&frame);
}

// Sends `frame` (null: the end) to the encoder and muxes what it gives back.
void VideoWriter::Impl::encode(const AVFrame* toEncode)
{
    const libav::MmxCleared cleared;
    libav::check(avcodec_send_frame(encoder.get(), toEncode), path, "cannot be encoded");
    for (;;) {
        const int received = avcodec_receive_packet(encoder.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        libav::check(received, path, "cannot be encoded");
        // Every frame lasts a frame period, or as long as the one before the
        // last; the last one included.
        if (packet->duration == 0)
            packet->duration = lastGap > 0 ? lastGap : period;
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        libav::check(av_interleaved_write_frame(output.get(), packet.get()), path,
                     "cannot be written");
    }
}

void VideoWriter::Impl::finish()
{
    encode(nullptr);
    libav::check(av_write_trailer(output.get()), path, "cannot be written");
    libav::check(output->pb->error, path, "cannot be written");
    libav::check(avio_closep(&output->pb), path, "cannot be written");
}

bool isWritableVideoName(const std::string& path)
{
    return findContainer(extensionOf(path)) != nullptr;
}

namespace {

// "a, b or c".
std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

// What a container is written as: "H.264; MPEG-4 Part 2 where FFmpeg has no
// libx264", with ", at a constant rate" where it keeps no frame times.
std::string contentsOf(const Container& container)
{
    std::string text = container.encoders.front()->format;
    for (std::size_t i = 1; i < container.encoders.size(); ++i)
        text += std::string("; ") + container.encoders[i]->format + " where FFmpeg has no " +
                container.encoders[i - 1]->name;
    return container.keepsTimes ? text : text + ", at a constant rate";
}

}  // namespace

std::string writtenFormat(const std::string& path)
{
    const Container* container = findContainer(extensionOf(path));
    return container ? container->encoders.front()->format : "";
}

std::string extensionsWrittenAs(const std::string& format)
{
    std::vector<std::string> extensions;
    for (const Container& container : containers())
        if (format == container.encoders.front()->format)
            extensions.emplace_back(container.extension);
    return listed(extensions);
}

std::string writableVideoExtensions()
{
    std::vector<std::string> extensions;
    for (const Container& container : containers())
        extensions.emplace_back(container.extension);
    return listed(extensions);
}

std::string containerList()
{
    // Neighbours written alike are listed together: ".mp4, .mkv or .mov (H.264 ...)".
    std::vector<std::string> groups;
    const std::vector<Container>& table = containers();
    for (std::size_t first = 0; first < table.size();) {
        std::size_t end = first + 1;
        while (end < table.size() && contentsOf(table[end]) == contentsOf(table[first]))
            ++end;
        std::vector<std::string> extensions;
        for (std::size_t i = first; i < end; ++i)
            extensions.emplace_back(table[i].extension);
        groups.push_back(listed(extensions) + " (" + contentsOf(table[first]) + ")");
        first = end;
    }
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i)
        text += (i == 0 ? "" : i + 1 == groups.size() ? ", or " : ", ") + groups[i];
    return text;
}

const std::vector<const char*>& streamableFormats()
{
    static const std::vector<const char*> formats = [] {
        std::vector<const char*> names;
        for (const Container& container : containers())
            if (container.pipeFlags && std::string(container.extension) == ".mkv")
                names.insert(names.begin(), container.extension + 1);
            else if (container.pipeFlags)
                names.push_back(container.extension + 1);
        return names;
    }();
    return formats;
}

bool isStreamableFormat(const std::string& format)
{
    const std::vector<const char*>& formats = streamableFormats();
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

VideoWriter::VideoWriter(const std::string& path, cv::Size size, const Settings& settings,
                         const Note& note)
{
    checkSettings(size, settings);
    const Format format = formatFor(containerFor(path), path, note);
    m = std::make_unique<Impl>(path, libav::fileUrl(path), "file", format, size, settings, note);
}

VideoWriter::VideoWriter(const std::string& path, cv::Size size, Rational frameRate,
                         const Note& note)
    : VideoWriter(path, size, Settings{frameRate}, note)
{
}

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl)
    : m(std::move(impl))
{
}

VideoWriter VideoWriter::standardOutput(const std::string& format, cv::Size size,
                                        const Settings& settings, const Note& note)
{
    checkSettings(size, settings);
    const std::string name = "standard output";
    const Format chosen = formatFor(streamableContainer(format), name, note);
    return VideoWriter(
        std::make_unique<Impl>(name, "pipe:1", "pipe", chosen, size, settings, note));
}

VideoWriter::VideoWriter(VideoWriter&&) noexcept = default;
VideoWriter& VideoWriter::operator=(VideoWriter&&) noexcept = default;
VideoWriter::~VideoWriter() = default;

VideoWriter::Picture VideoWriter::convert(const cv::Mat& bgr) const
{
    return m->convert(bgr);
}
void VideoWriter::write(Picture picture, Timestamp time)
{
    m->write(std::move(picture), m->ptsOf(time));
}
void VideoWriter::write(Picture picture)
{
    m->write(std::move(picture), m->nextPts());
}
void VideoWriter::write(const cv::Mat& bgr)
{
    m->write(m->convert(bgr), m->nextPts());
}
void VideoWriter::finish()
{
    m->finish();
}
const std::string& VideoWriter::encoder() const
{
    return m->encoderName;
}

}  // namespace zamcv::video
