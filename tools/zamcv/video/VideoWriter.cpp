// VideoWriter: the encoder and the muxer chosen by extension, then converting,
// encoding and muxing as plain steps, each return checked.
#include "VideoWriter.h"

#include "FreeList.h"
#include "LibAv.h"

#include "detail/Utf8Path.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zamcv::video {

namespace {

// The MJPEG quantiser: ffmpeg's best quality at its default qmin, the closest
// it comes to the size and look of OpenCV's own MJPEG writer.
constexpr int kMjpegQuality = 2;
// libx264's settings: fast enough to keep up with tracking, crisp enough for
// thin trails and text.
constexpr const char* kX264Preset = "veryfast";
constexpr const char* kX264Crf = "20";
// MPEG-4 Part 2's quantiser, where there is no libx264.
constexpr int kMpeg4Quality = 3;
// libvpx in real time at its fastest, so that VP8 and VP9 keep up with
// tracking, at a constant quality (VP8 takes it under a bit-rate ceiling).
constexpr const char* kVpxDeadline = "realtime";
constexpr const char* kVpxSpeed = "8";
constexpr const char* kVp9Crf = "30";
constexpr const char* kVp8Crf = "10";
constexpr const char* kVp8MaxBitRate = "8M";

struct CloseOutput
{
    void operator()(AVFormatContext* context) const
    {
        avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, CloseOutput>;

// A container the writer makes, and its encoders, best first: the first one
// FFmpeg here has is used.
struct Container
{
    const char* extension;
    const char* muxer;
    std::vector<const char*> encoders;
};

const std::vector<Container>& containers()
{
    static const std::vector<Container> table = {
        {".avi", "avi", {"mjpeg"}},
        {".mp4", "mp4", {"libx264", "mpeg4"}},
        {".mkv", "matroska", {"libx264", "mpeg4"}},
        {".mov", "mov", {"libx264", "mpeg4"}},
        {".webm", "webm", {"libvpx-vp9", "libvpx"}},
    };
    return table;
}

// The name users know an encoder's format by.
std::string formatName(const std::string& encoder)
{
    if (encoder == "libx264")
        return "H.264";
    if (encoder == "mpeg4")
        return "MPEG-4 Part 2";
    if (encoder == "libvpx-vp9")
        return "VP9";
    if (encoder == "libvpx")
        return "VP8";
    return encoder;
}

// What an extension is written as.
struct Format
{
    const char* muxer;
    const AVCodec* codec;
    AVPixelFormat pixelFormat;
};

const Container* findContainer(const std::string& path)
{
    const std::string extension = lowerExtension(std::filesystem::u8path(path));
    for (const Container& container : containers())
        if (extension == container.extension)
            return &container;
    return nullptr;
}

const Container& containerFor(const std::string& path)
{
    if (const Container* container = findContainer(path))
        return *container;
    throw VideoError(path, "is not a video type that can be written (" +
                               writableVideoExtensions() + ")");
}

Format formatFor(const std::string& path, const VideoWriter::Note& note)
{
    const Container& container = containerFor(path);
    for (const char* name : container.encoders) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name)) {
            if (note && name != container.encoders.front())
                note(path + ": no " + formatName(container.encoders.front()) +
                     " encoder here, written as " + formatName(name));
            if (codec->id == AV_CODEC_ID_MJPEG)
                return {container.muxer, codec, AV_PIX_FMT_YUVJ420P};
            return {container.muxer, codec, AV_PIX_FMT_YUV420P};
        }
    }
    std::string wanted = formatName(container.encoders.front());
    for (std::size_t i = 1; i < container.encoders.size(); ++i)
        wanted += " or " + formatName(container.encoders[i]);
    throw VideoError(path, "cannot be written: FFmpeg here has no " + wanted + " encoder");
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
        return cv::Mat(size, CV_8UC1, frame.data[index], static_cast<std::size_t>(frame.linesize[index]));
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
// images on the way for MJPEG; for the others a scaler, and a frame that the
// picture is copied into with FFmpeg's padding, since swscale reads a little
// past the end of a BGR row.
struct Scaling
{
    libav::Scaler scaler;   // BGR to limited-range YUV; null for MJPEG
    libav::Frame padded;    // the scaler's input
    cv::Mat ycrcb, even, halved;  // MJPEG's conversion's
};

}  // namespace

struct VideoWriter::Picture::Data
{
    libav::Frame frame;  // in the encoder's pixel format
};

VideoWriter::Picture::Picture(std::unique_ptr<Data> data) : m(std::move(data)) {}
VideoWriter::Picture::Picture(Picture&&) noexcept = default;
VideoWriter::Picture& VideoWriter::Picture::operator=(Picture&&) noexcept = default;
VideoWriter::Picture::~Picture() = default;

struct VideoWriter::Impl
{
    Impl(const std::string& path, cv::Size size, Rational frameRate, const Note& note);

    void openEncoder(const Format& format, cv::Size size, Rational frameRate);
    int tryOpenEncoder(const Format& format, cv::Size size, Rational frameRate, int threads);
    void setOption(AVDictionary** options, const char* key, const char* value) const;
    void openFile(Rational frameRate);
    Picture convert(const cv::Mat& bgr) const;
    void convert(const cv::Mat& bgr, AVFrame& frame, Scaling& scaling) const;
    Scaling newScaling() const;
    void write(Picture picture);
    void encode(const AVFrame* frame);
    void finish();

    // Set once the file is open, then only read: conversions read them on
    // other threads while frames are written.
    std::string path;
    cv::Size frameSize;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // the encoder's
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    mutable FreeList<Scaling> scalings{[this] { return newScaling(); }};

    // Used by the writing thread alone.
    OutputContext output;
    libav::CodecContext encoder;
    AVStream* stream = nullptr;
    libav::Packet packet;
    std::string encoderName;
    std::int64_t nextPts = 0;
};

VideoWriter::Impl::Impl(const std::string& path_, cv::Size size, Rational frameRate, const Note& note)
    : path(path_), frameSize(size)
{
    if (size.width <= 0 || size.height <= 0 || frameRate.num <= 0 || frameRate.den <= 0)
        throw std::invalid_argument("VideoWriter: the size and the frame rate must be positive");
    libav::silenceLog();
    const Format format = formatFor(path, note);
    AVFormatContext* allocated = nullptr;
    libav::check(avformat_alloc_output_context2(&allocated, nullptr, format.muxer, nullptr), path,
                 "cannot be written");
    output.reset(allocated);
    openEncoder(format, size, frameRate);
    openFile(frameRate);
    pixelFormat = encoder->pix_fmt;
    colorRange = encoder->color_range;
    packet = libav::newPacket(path);
}

// A thread a core; where the encoder cannot start them (a process or an
// address-space limit), it encodes on the calling thread instead.
void VideoWriter::Impl::openEncoder(const Format& format, cv::Size size, Rational frameRate)
{
    int opened = tryOpenEncoder(format, size, frameRate, 0);
    if (opened < 0)
        opened = tryOpenEncoder(format, size, frameRate, 1);
    libav::check(opened, path, "cannot be encoded");
}

// avcodec_open2's result for a new encoder on `threads` threads (0: one a core).
int VideoWriter::Impl::tryOpenEncoder(const Format& format, cv::Size size, Rational frameRate,
                                      int threads)
{
    encoder = libav::newCodecContext(format.codec, path);
    encoderName = format.codec->name;
    encoder->width = size.width;
    encoder->height = size.height;
    encoder->pix_fmt = format.pixelFormat;
    encoder->framerate = libav::toAVRational(frameRate);
    encoder->time_base = av_inv_q(encoder->framerate);
    encoder->thread_count = threads;
    encoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    if (encoderName == "mjpeg") {
        encoder->color_range = AVCOL_RANGE_JPEG;
        fixQuality(*encoder, kMjpegQuality);
    } else if (encoderName == "libx264") {
        setOption(&options, "preset", kX264Preset);
        setOption(&options, "crf", kX264Crf);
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

void VideoWriter::Impl::setOption(AVDictionary** options, const char* key,
                                  const char* value) const
{
    libav::check(av_dict_set(options, key, value, 0), path, "cannot be written");
}

void VideoWriter::Impl::openFile(Rational frameRate)
{
    stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        libav::check(AVERROR(ENOMEM), path, "cannot be written");
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = stream->r_frame_rate = libav::toAVRational(frameRate);
    libav::check(avcodec_parameters_from_context(stream->codecpar, encoder.get()), path, "cannot be written");

    // Only the file protocol: a name with a colon stays a file name.
    AVDictionary* options = nullptr;
    libav::check(av_dict_set(&options, "protocol_whitelist", "file", 0), path, "cannot be written");
    const int opened =
        avio_open2(&output->pb, libav::fileUrl(path).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    libav::check(opened, path, "cannot be written");
    libav::check(avformat_write_header(output.get(), nullptr), path, "cannot be written");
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
    frame.width = frameSize.width;
    frame.height = frameSize.height;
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
    if (!scaling.scaler) {
        toJpegYuv(bgr, frame, scaling.ycrcb, scaling.even, scaling.halved);
        return;
    }
    const AVFrame& source = *scaling.padded;
    cv::Mat padded(bgr.rows, bgr.cols, CV_8UC3, source.data[0], static_cast<std::size_t>(source.linesize[0]));
    bgr.copyTo(padded);
    libav::check(sws_scale_frame(scaling.scaler.get(), &frame, &source), path, "cannot be encoded");
}

Scaling VideoWriter::Impl::newScaling() const
{
    Scaling scaling;
    if (pixelFormat == AV_PIX_FMT_YUVJ420P)
        return scaling;
    scaling.scaler.reset(sws_getContext(frameSize.width, frameSize.height, AV_PIX_FMT_BGR24, frameSize.width,
                                        frameSize.height, pixelFormat, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaling.scaler)
        libav::check(AVERROR(ENOMEM), path, "cannot be encoded");
    scaling.padded = libav::newFrame(path);
    AVFrame& padded = *scaling.padded;
    padded.format = AV_PIX_FMT_BGR24;
    padded.width = frameSize.width;
    padded.height = frameSize.height;
    libav::check(av_frame_get_buffer(&padded, 0), path, "cannot be encoded");
    // What swscale reads past the rows is the same in every frame and every run.
    std::memset(padded.buf[0]->data, 0, padded.buf[0]->size);
    return scaling;
}

void VideoWriter::Impl::write(Picture picture)
{
    AVFrame& frame = *picture.m->frame;
    frame.pts = nextPts++;
    frame.quality = encoder->global_quality;
    encode(&frame);
}

// Sends `frame` (null: the end) to the encoder and muxes what it gives back.
void VideoWriter::Impl::encode(const AVFrame* toEncode)
{
    libav::check(avcodec_send_frame(encoder.get(), toEncode), path, "cannot be encoded");
    for (;;) {
        const int received = avcodec_receive_packet(encoder.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        libav::check(received, path, "cannot be encoded");
        // Every frame lasts one frame period, the last one included.
        if (packet->duration == 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        libav::check(av_interleaved_write_frame(output.get(), packet.get()), path, "cannot be written");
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
    return findContainer(path) != nullptr;
}

std::string writableVideoExtensions()
{
    std::string text;
    const std::vector<Container>& table = containers();
    for (std::size_t i = 0; i < table.size(); ++i)
        text += (i == 0 ? "" : i + 1 == table.size() ? " or " : ", ") +
                std::string(table[i].extension);
    return text;
}

VideoWriter::VideoWriter(const std::string& path, cv::Size size, Rational frameRate, const Note& note)
    : m(std::make_unique<Impl>(path, size, frameRate, note))
{
}

VideoWriter::VideoWriter(VideoWriter&&) noexcept = default;
VideoWriter& VideoWriter::operator=(VideoWriter&&) noexcept = default;
VideoWriter::~VideoWriter() = default;

VideoWriter::Picture VideoWriter::convert(const cv::Mat& bgr) const { return m->convert(bgr); }
void VideoWriter::write(Picture picture) { m->write(std::move(picture)); }
void VideoWriter::write(const cv::Mat& bgr) { m->write(m->convert(bgr)); }
void VideoWriter::finish() { m->finish(); }
const std::string& VideoWriter::encoder() const { return m->encoderName; }

}  // namespace zamcv::video
