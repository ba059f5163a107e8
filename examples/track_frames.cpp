// track_frames: finds corners in the first of the image files named on its
// command line, tracks them through the others, and writes each of those with
// crosses on the tracked points into a new folder, as frame_0001.png ...
//
//   track_frames OUT_DIR FRAME FRAME [FRAME...]
#include <ZamOpenCVTools.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

// An image file's grey pixels, copied into a new ZamLib image through the
// OpenCV header the image carries.
static CZamImg8u readFrame(const char* path)
{
    const cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
    if (grey.empty())
        throw std::runtime_error(std::string("cannot read ") + path);
    CZamImg8u frame(grey.cols, grey.rows, 1);
    cv::Mat pixels = cv::cvarrToMat(frame.writableIplImage());
    grey.copyTo(pixels);
    return frame;
}

static void writeFrame(const std::filesystem::path& path, const CZamImg8u& frame)
{
    if (!cv::imwrite(path.string(), cv::cvarrToMat(frame.iplImage())))
        throw std::runtime_error("cannot write " + path.string());
}

// Keeps, in order, the points whose status byte says they were found.
static void keepFound(CZamPointArray& points, const CZamStatusArray& status)
{
    Tmpl2DPoint<float>* kept = points.GetBuffer();
    int n = 0;
    for (int i = 0; i < points.GetSize(); ++i)
        if (status.GetData()[i])
            kept[n++] = kept[i];
    points.SetSize(n);
}

static void trackFrames(const std::filesystem::path& outDir, int count, char** paths)
{
    const int window = 10;  // half-size: a 21 x 21 patch
    CZamImg8u previous = readFrame(paths[0]);
    const int width = previous.roiWidth();
    const int height = previous.roiHeight();

    // Two buffers with room for a frame's pyramid, swapped between frames so
    // that each frame's pyramid is built once.
    CZamImg8u pyramids[2] = {optFlowPyramidBuffer(width, height, window),
                             optFlowPyramidBuffer(width, height, window)};
    bool pyramidReady = false;

    CZamPointArray points = FindCorner(previous, 0.01, 10, true, 200, nullptr);
    for (int i = 1; i < count; ++i) {
        const CZamImg8u current = readFrame(paths[i]);
        CZamPointArray tracked;
        CZamStatusArray status;
        OptFlowPyrLK(previous, current, points, tracked, status, pyramids, window,
                     pyramidReady);
        std::swap(pyramids[0], pyramids[1]);
        pyramidReady = points.GetSize() > 0;  // without points no pyramid is built
        keepFound(tracked, status);

        // The crosses go into a copy, which shares the frame's pixels until the
        // first cross makes it private: `current` stays clean for the next call.
        CZamImg8u marked(current);
        DrawCross(marked, tracked, 4, cvScalar(255, 0, 0, 0), 1);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", i);
        writeFrame(outDir / name, marked);

        points = tracked;
        if (points.GetSize() == 0)  // every point lost: start again from new corners
            points = FindCorner(current, 0.01, 10, true, 200, nullptr);
        previous = current;
    }
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: track_frames OUT_DIR FRAME FRAME [FRAME...]\n");
        return 2;
    }
    // A new folder, so that no file of the caller's is ever overwritten.
    std::error_code error;
    if (!std::filesystem::create_directory(argv[1], error)) {
        std::fprintf(stderr, "track_frames: %s: %s\n", argv[1],
                     error ? error.message().c_str() : "exists already");
        return 2;
    }
    try {
        trackFrames(argv[1], argc - 2, argv + 2);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "track_frames: %s\n", failure.what());
        return 1;
    }
    return 0;
}
