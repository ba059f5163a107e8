// lk_track_loop: the tracking loop of OpenCV's lk_track sample, written as
// zamcv track's tracks file, so that the accuracy bench measures it beside
// zamcv: up to 500 corners of quality 0.3, 7 px apart, found every 5 frames
// away from the points held; pyramidal LK with a 15x15 window and 2 levels,
// each point tracked back and dropped (lost) when it misses its start by 1 px
// or more. A point carried out of the frame ends as left, as in zamcv.
// usage: lk_track_loop FRAME...   (the rows go to standard output)
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Track
{
    long long id;
    cv::Point2f at;
};

void printRow(long long id, int frame, cv::Point2f at, const char* state)
{
    std::printf("%lld,%d,%.9g,%.9g,%.9g,%s,,\n", id, frame, frame / 10.0, static_cast<double>(at.x),
                static_cast<double>(at.y), state);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lk_track_loop FRAME...\n");
        return 2;
    }
    const cv::Size window(15, 15);
    const int levels = 2;
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.03);
    std::printf("id,frame,time,x,y,state,fb_error,score\n");
    std::vector<Track> tracks;
    long long nextId = 0;
    cv::Mat previous;
    for (int frame = 0; frame + 1 < argc; ++frame) {
        const cv::Mat grey = cv::imread(argv[frame + 1], cv::IMREAD_GRAYSCALE);
        if (grey.empty()) {
            std::fprintf(stderr, "lk_track_loop: cannot read %s\n", argv[frame + 1]);
            return 2;
        }
        if (!tracks.empty()) {
            std::vector<cv::Point2f> from, to, back;
            for (const Track& track : tracks)
                from.push_back(track.at);
            std::vector<uchar> status;
            std::vector<float> error;
            cv::calcOpticalFlowPyrLK(previous, grey, from, to, status, error, window, levels, criteria);
            cv::calcOpticalFlowPyrLK(grey, previous, to, back, status, error, window, levels, criteria);
            std::vector<Track> kept;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                // As the sample: the larger of the two coordinates' misses.
                const float miss = std::max(std::abs(from[i].x - back[i].x), std::abs(from[i].y - back[i].y));
                const bool inside = to[i].x >= 0 && to[i].y >= 0 && to[i].x < static_cast<float>(grey.cols) &&
                                    to[i].y < static_cast<float>(grey.rows);
                if (!(miss < 1)) {
                    printRow(tracks[i].id, frame, tracks[i].at, "lost");
                } else if (!inside) {
                    printRow(tracks[i].id, frame, to[i], "left");
                } else {
                    kept.push_back({tracks[i].id, to[i]});
                    printRow(tracks[i].id, frame, to[i], "tracked");
                }
            }
            tracks = kept;
        }
        if (frame % 5 == 0) {
            cv::Mat mask(grey.size(), CV_8U, cv::Scalar(255));
            for (const Track& track : tracks)
                cv::circle(mask, cv::Point(cvRound(track.at.x), cvRound(track.at.y)), 5, cv::Scalar(0), -1);
            std::vector<cv::Point2f> corners;
            cv::goodFeaturesToTrack(grey, corners, 500, 0.3, 7, mask, 7);
            for (const cv::Point2f& corner : corners) {
                tracks.push_back({nextId++, corner});
                printRow(tracks.back().id, frame, corner, "new");
            }
        }
        previous = grey;
    }
    return 0;
}
