// RunRecorder: counts from each frame's records; key frames held as shared
// images and encoded as JPEG once, at the end.
#include "track/RunRecorder.h"

#include "codecs/ImageCodecs.h"

#include <cmath>
#include <string>

namespace zamcv {

namespace {

report::KeyFrame keyFrame(const CZamImg8u& image, int frame, const std::string& caption)
{
    std::vector<unsigned char> jpeg;
    imageCodecs().encode(".jpg", cv::cvarrToMat(image.iplImage()), jpeg,
                         {cv::IMWRITE_JPEG_QUALITY, 85});
    return {frame, caption, std::move(jpeg)};
}

}  // namespace

void RunRecorder::add(int frame, const FrameResult& result, const FrameTimes& times,
                      const CZamImg8u& annotated, double trueErrorPx)
{
    report::FrameRecord record;
    record.tracked = countOf(result.points, PointState::tracked);
    record.lost = countOf(result.points, PointState::lost);
    record.left = countOf(result.points, PointState::left);
    record.added = countOf(result.points, PointState::found);
    record.detected = result.detectionRan;
    record.readMs = times.readMs;
    record.trackMs = times.trackMs;
    record.drawMs = times.drawMs;
    record.writeMs = times.writeMs;
    record.trueErrorPx = trueErrorPx;
    // The mean divides by all tracked points, so it relies on a frame's tracked points being
    // either all scored or all unscored. fmin returns its other operand when one is NaN, so a
    // lowest score that starts as NaN takes the first real score.
    double scores = 0;
    for (const PointRecord& point : result.points)
        if (point.state == PointState::tracked && !std::isnan(point.score)) {
            scores += point.score;
            record.lowestScore = std::fmin(record.lowestScore, point.score);
        }
    if (!std::isnan(record.lowestScore))
        record.meanScore = scores / record.tracked;
    m_frames.push_back(record);

    for (const PointRecord& point : result.points) {
        // A new id starts at 0 and is counted at once. A track found in frame 0, tracked in 1 and
        // 2 and lost in 3 has length 3.
        if (point.state == PointState::found || point.state == PointState::tracked)
            ++m_lengths[point.id];
        if (point.state == PointState::tracked && !std::isnan(point.fbError))
            m_fbErrors.push_back(point.fbError);
    }

    const Picture picture{frame, record.lost, annotated};
    // The first frame is never a candidate for most lost. The strict comparison keeps the earliest
    // on a tie: losses of 4, 7 and 7 keep the first 7.
    if (!m_first)
        m_first = picture;
    else if (record.lost > 0 && (!m_mostLost || record.lost > m_mostLost->lost))
        m_mostLost = picture;
    m_last = picture;
}

// Lists are replaced or cleared before filling, so a second call does not double them. Lengths
// come out in order of track id, without the ids.
void RunRecorder::finish(report::RunReport& run) const
{
    run.frames = m_frames;
    run.trackLengths.clear();
    for (const auto& track : m_lengths)
        run.trackLengths.push_back(track.second);
    run.fbErrorsPx = m_fbErrors;
    run.keyFrames.clear();
    if (m_first)
        run.keyFrames.push_back(keyFrame(m_first->image, m_first->frame, "first frame"));
    // add() sets m_last on every call, so it is set whenever m_mostLost is. When both are the same
    // frame it appears once, as the last frame; otherwise this one goes in between, which keeps
    // the key frames in frame order.
    if (m_mostLost && m_mostLost->frame != m_last->frame)
        run.keyFrames.push_back(
            keyFrame(m_mostLost->image, m_mostLost->frame,
                     "most points lost (" + std::to_string(m_mostLost->lost) + ")"));
    // A run of one frame yields a single key frame, the first.
    if (m_last && m_last->frame != m_first->frame)
        run.keyFrames.push_back(keyFrame(m_last->image, m_last->frame, "last frame"));
}

}  // namespace zamcv
