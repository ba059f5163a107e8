// track_reference: the rows of zamcv track's tracks file, computed by a plain
// loop over the library calls (FindCorner, OptFlowPyrLK without pyramid
// buffers, a backward OptFlowPyrLK for the check), for the tool's tests to
// compare with row for row.
// usage: track_reference MAX_CORNERS FB_CHECK_PX MIN_POINTS DETECT_EVERY [FRAME... | VIDEO]
//   FB_CHECK_PX 0 is no check, MIN_POINTS 0 is half the last count, DETECT_EVERY
//   0 is never; without frames, the built-in scene is tracked; a video's grey
//   frames are decoded by the tool's own video reader.
#include "VideoReader.h"
#include "input/BuiltInScene.h"

#include <ZamOpenCVTools.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// zamcv track's defaults.
const double quality = 0.01;
// Used twice: FindCorner spaces its corners by it, and farFromAll keeps new corners this far from
// live tracks.
const double minDistance = 10;
const int window = 10;

// A point being followed. The id stays the same from frame to frame while `at` moves, and ids are
// not reused after a loss because the counter only grows.
struct Track
{
    long long id;
    Tmpl2DPoint<float> at;
};

// The time of each frame read, by index: a video's own, image frames 1/10 s apart.
std::vector<double> frameTimes;

// The number of arguments picks the source: none after the four settings is the built-in scene, a
// single file that OpenCV cannot read as an image is a video, and anything else is a list of
// images. Each branch must add to frameTimes and frames together, since printRow looks the time up
// by frame index.
std::vector<CZamImg8u> readFrames(int argc, char** argv)
{
    std::vector<CZamImg8u> frames;
    if (argc == 5) {
        const std::unique_ptr<zamcv::FrameSource> scene = zamcv::openBuiltInScene();
        while (std::optional<zamcv::Frame> frame = scene->next()) {
            frameTimes.push_back(static_cast<double>(frames.size()) / 10);
            frames.push_back(frame->grey);
        }
        return frames;
    }
    if (argc == 6 && !cv::haveImageReader(argv[5])) {
        zamcv::video::VideoReader video(argv[5]);
        while (std::optional<zamcv::video::VideoFrame> frame = video.read()) {
            CZamImg8u grey(frame->grey().cols, frame->grey().rows, 1);
            // cvarrToMat wraps the image's own pixels without copying them, so this copy lands in
            // `grey` itself.
            frame->grey().copyTo(cv::cvarrToMat(grey.writableIplImage()));
            frames.push_back(grey);
            frameTimes.push_back(frame->time().seconds());
        }
        return frames;
    }
    for (int i = 5; i < argc; ++i) {
        frameTimes.push_back(static_cast<double>(i - 5) / 10);
        cv::Mat pixels = cv::imread(argv[i], cv::IMREAD_ANYCOLOR);
        if (pixels.channels() == 3)
            cv::cvtColor(pixels, pixels, cv::COLOR_BGR2GRAY);
        CZamImg8u frame(pixels.cols, pixels.rows, 1);
        pixels.copyTo(cv::cvarrToMat(frame.writableIplImage()));
        frames.push_back(frame);
    }
    return frames;
}

void printRow(const Track& track, int frame, const char* state, std::string fbError = "")
{
    // The score column stays empty: the loop follows the flow alone.
    std::printf("%lld,%d,%.9g,%.9g,%.9g,%s,%s,\n", track.id, frame, frameTimes[frame], static_cast<double>(track.at.x),
                static_cast<double>(track.at.y), state, fbError.c_str());
}

// Nine significant digits are enough to restore any float exactly: 0.1f gives 0.100000001.
std::string exactText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

bool farFromAll(const std::vector<Track>& tracks, const Tmpl2DPoint<float>& corner)
{
    for (const Track& track : tracks) {
        const double dx = track.at.x - corner.x, dy = track.at.y - corner.y;
        // Squares are compared, which avoids a root. A corner at exactly the minimum distance
        // passes: 6 and 8 pixels away gives 100, which is not below 100.
        if (dx * dx + dy * dy < minDistance * minDistance)
            return false;
    }
    return true;
}

// Appends the corners that keep apart from every track, with new ids, and prints them.
void detect(const CZamImg8u& frame, int index, int maxCorners, std::vector<Track>& tracks,
            long long& nextId)
{
    const CZamPointArray corners = FindCorner(frame, quality, minDistance, false, maxCorners, nullptr);
    // The limit is on all live tracks, not on new ones: with 198 alive and a maximum of 200, at
    // most two corners are added. Each one added joins `tracks` at once, so later corners must
    // keep clear of it too.
    for (int i = 0; i < corners.GetSize() && static_cast<int>(tracks.size()) < maxCorners; ++i)
        if (farFromAll(tracks, corners.GetData()[i])) {
            tracks.push_back({nextId++, corners.GetData()[i]});
            printRow(tracks.back(), index, "new");
        }
}

// Point i belongs to tracks[i]; main relies on this order to match results to tracks.
CZamPointArray positions(const std::vector<Track>& tracks)
{
    CZamPointArray points;
    points.SetSize(static_cast<int>(tracks.size()));
    for (std::size_t i = 0; i < tracks.size(); ++i)
        points.GetBuffer()[i] = tracks[i].at;
    return points;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: track_reference MAX_CORNERS FB_CHECK_PX MIN_POINTS "
                             "DETECT_EVERY [FRAME...]\n");
        return 2;
    }
    const int maxCorners = std::stoi(argv[1]);
    const double fbCheck = std::stod(argv[2]);
    const std::size_t minPoints = std::stoul(argv[3]);
    const std::size_t detectEvery = std::stoul(argv[4]);
    const std::vector<CZamImg8u> frames = readFrames(argc, argv);

    std::vector<Track> tracks;
    long long nextId = 0;
    detect(frames[0], 0, maxCorners, tracks, nextId);
    // The count that the "half the last count" rule measures against.
    std::size_t afterDetection = tracks.size();
    for (std::size_t f = 1; f < frames.size(); ++f) {
        const int index = static_cast<int>(f);
        CZamPointArray from = positions(tracks);
        CZamPointArray to, back;
        CZamStatusArray found, foundBack;
        OptFlowPyrLK(frames[f - 1], frames[f], from, to, found, nullptr, window, false);
        if (fbCheck > 0) {
            // The backward pass starts from where the forward pass ended, so a perfectly followed
            // point comes back to its place in `from`.
            CZamPointArray start = to;
            OptFlowPyrLK(frames[f], frames[f - 1], start, back, foundBack, nullptr, window, false);
        }
        std::vector<Track> kept;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const int k = static_cast<int>(i);
            const Tmpl2DPoint<float> at = to.GetData()[k];
            // The right and bottom edges are outside: in a frame 160 wide, x = 159.9 is inside and
            // x = 160 has left.
            const bool inside = at.x >= 0 && at.x < static_cast<float>(frames[f].roiWidth()) &&
                                at.y >= 0 && at.y < static_cast<float>(frames[f].roiHeight());
            float miss = 0;
            if (fbCheck > 0)
                miss = std::hypot(back.GetData()[k].x - from.GetData()[k].x,
                                  back.GetData()[k].y - from.GetData()[k].y);
            // With the check off, foundBack was never filled, so the first condition must come
            // first to keep it from being read.
            const bool checked = fbCheck <= 0 || (foundBack.GetData()[k] && miss <= fbCheck);
            // The order decides the state. A point not found is lost wherever it ended, while one
            // found outside the frame has left even if it fails the check. A lost row repeats the
            // last known position; the other two give the new one.
            if (!found.GetData()[k] || (inside && !checked)) {
                printRow(tracks[i], index, "lost");
            } else if (!inside) {
                printRow({tracks[i].id, at}, index, "left");
            } else {
                kept.push_back({tracks[i].id, at});
                printRow(kept.back(), index, "tracked", fbCheck > 0 ? exactText(miss) : "");
            }
        }
        // Replaced before detecting, so new corners are kept apart from the survivors' new
        // positions and lost points block nothing.
        tracks = kept;
        // Doubling avoids rounding a half down: after 5 points, 2 are too few (4 < 5), while after
        // 100, 50 are still enough.
        const bool tooFew =
            minPoints > 0 ? tracks.size() < minPoints : 2 * tracks.size() < afterDetection;
        // Counted from the first frame, not from the last detection: with 10, frames 10, 20 and so
        // on are due. The first test also prevents a remainder by zero.
        const bool due = detectEvery > 0 && f % detectEvery == 0;
        // The empty test matters when the last detection ended with no tracks: 0 < 0 is false, so
        // the half rule alone would never try again.
        if (tracks.empty() || tooFew || due) {
            detect(frames[f], index, maxCorners, tracks, nextId);
            afterDetection = tracks.size();
        }
    }
    return 0;
}
