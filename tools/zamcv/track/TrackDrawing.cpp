// TrackDrawing: each frame's marks worked out in order; drawn as trails with
// OpenCV's anti-aliased polylines, markers with the library's DrawCross and
// DrawCircle, the text line with its InitFont record.
#include "track/TrackDrawing.h"

#include "track/Annotate.h"
#include "track/Points.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace zamcv {

namespace {

// How many frames a lost point stays marked, the frame of the loss included.
const int lostMarkFrames = 5;
const CvScalar lostColour = cvScalar(0, 0, 255, 0);  // blue, green, red
// Trails are drawn with 4 fractional bits, so that slow motion still shows.
const int trailShift = 4;

// A colour per track: hues spread by the golden ratio, so that tracks found
// together differ, and kept out of red, which marks lost points.
CvScalar trackColour(TrackId id)
{
    const double golden = 0.6180339887498949;
    const double turn = std::fmod(static_cast<double>(id % 100000) * golden, 1.0);
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(20 + turn * 215, 230, 255));
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR_FULL);
    const cv::Vec3b colour = bgr.at<cv::Vec3b>(0, 0);
    return cvScalar(colour[0], colour[1], colour[2], 0);
}

cv::Point fixedPoint(const Tmpl2DPoint<float>& point)
{
    const double scale = 1 << trailShift;
    return cv::Point(static_cast<int>(std::lround(point.x * scale)),
                     static_cast<int>(std::lround(point.y * scale)));
}

}  // namespace

TrackDrawing::TrackDrawing(int trail, bool overlay)
    : m_trail(trail),
      m_overlay(overlay)
{
}

FrameMarks TrackDrawing::add(int frame, const FrameResult& result)
{
    std::map<TrackId, Trail> trails;
    const auto extend = [this, &trails](TrackId id, const Tmpl2DPoint<float>& at) {
        Trail& trail = trails[id];
        if (const auto old = m_trails.find(id); old != m_trails.end())
            trail = std::move(old->second);
        else
            trail.colour = trackColour(id);
        trail.positions.push_back(at);
        while (static_cast<int>(trail.positions.size()) > std::max(m_trail, 1))
            trail.positions.pop_front();
    };
    for (const PointRecord& point : result.points)
        if (point.state == PointState::found || point.state == PointState::tracked)
            extend(point.id, point.at);
    m_trails = std::move(trails);

    m_lost.erase(std::remove_if(m_lost.begin(), m_lost.end(),
                                [frame](const LostMark& mark) {
                                    return frame - mark.frame >= lostMarkFrames;
                                }),
                 m_lost.end());
    for (const PointRecord& point : result.points)
        if (point.state == PointState::lost)
            m_lost.push_back({point.at, frame});
    return marks(frame, result);
}

// The state after frame `frame`, copied into a value of its own.
FrameMarks TrackDrawing::marks(int frame, const FrameResult& result) const
{
    FrameMarks marks;
    for (const auto& track : m_trails)
        marks.m_tracks.push_back(
            {track.second.colour, {track.second.positions.begin(), track.second.positions.end()}});
    for (const LostMark& mark : m_lost)
        marks.m_lost.push_back(mark.at);
    marks.m_overlay = m_overlay;
    marks.m_frame = frame;
    marks.m_tracked = countOf(result.points, PointState::tracked);
    marks.m_lostNow = countOf(result.points, PointState::lost);
    marks.m_found = countOf(result.points, PointState::found);
    return marks;
}

void FrameMarks::drawTrails(cv::Mat& pixels, int thickness) const
{
    std::vector<cv::Point> line;
    for (const Track& track : m_tracks) {
        if (track.trail.size() < 2)
            continue;
        line.clear();
        for (const Tmpl2DPoint<float>& at : track.trail)
            line.push_back(fixedPoint(at));
        cv::polylines(pixels, line, false, cv::Scalar(track.colour), thickness, cv::LINE_AA,
                      trailShift);
    }
}

void FrameMarks::drawOverlay(CZamImg8u& image) const
{
    std::array<char, 128> text;
    std::snprintf(text.data(), text.size(), "frame %d  tracked %d  lost %d  new %d", m_frame,
                  m_tracked, m_lostNow, m_found);
    const int side = std::min(image.roiWidth(), image.roiHeight());
    const double scale = std::max(0.4, side / 800.0);
    CvFont font = InitFont(scale, scale, 0, 0);
    font.thickness = std::max(1, side / 480);
    CvSize size;
    int baseline = 0;
    cvGetTextSize(text.data(), &font, &size, &baseline);
    const int margin = std::max(3, side / 120);
    // A dark band under the text keeps it readable on any picture.
    cvRectangle(image.writableIplImage(), cvPoint(0, 0),
                cvPoint(size.width + 2 * margin, size.height + baseline + 2 * margin),
                cvScalar(0, 0, 0, 0), CV_FILLED, 8, 0);
    cvPutText(image.writableIplImage(), text.data(), cvPoint(margin, margin + size.height), &font,
              cvScalar(255, 255, 255, 0));
}

CZamImg8u FrameMarks::draw(CZamImg8u picture) const
{
    picture = inColour(picture);
    const MarkerStyle style = markerStyleFor(picture.roiWidth(), picture.roiHeight());
    cv::Mat pixels = cv::cvarrToMat(picture.writableIplImage());
    drawTrails(pixels, style.thickness);
    DrawCircle(picture, toArray(m_lost), style.size, lostColour, style.thickness);
    for (const Track& track : m_tracks)
        DrawCross(picture, track.trail.back(), style.size, track.colour, style.thickness);
    if (m_overlay)
        drawOverlay(picture);
    return picture;
}

}  // namespace zamcv
