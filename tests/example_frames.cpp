// example_frames: test frames for the example program, and the check of what it wrote.
//   example_frames make DIR COUNT   COUNT frames of one texture, each shifted by (2, 1)
//                                   from the one before: DIR/frame_0000.png ...
//   example_frames check IN OUT     OUT is IN with markers: some pixels changed,
//                                   every changed pixel set to 255
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>

namespace {

int make(const std::string& dir, int count)
{
    cv::Mat texture(120 + count, 160 + 2 * count, CV_8UC1);
    cv::RNG(7).fill(texture, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(texture, texture, cv::Size(5, 5), 1.5);
    // Kept below the marker value, so that every mark shows as a change.
    cv::normalize(texture, texture, 20, 230, cv::NORM_MINMAX);
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%04d.png", k);
        if (!cv::imwrite(dir + name, texture(cv::Rect(2 * k, k, 160, 120))))
            return 1;
    }
    return 0;
}

int check(const std::string& in, const std::string& out)
{
    const cv::Mat before = cv::imread(in, cv::IMREAD_GRAYSCALE);
    const cv::Mat after = cv::imread(out, cv::IMREAD_GRAYSCALE);
    if (before.empty() || after.empty() || before.size() != after.size()) {
        std::fprintf(stderr, "%s: missing, unreadable or not the size of %s\n", out.c_str(), in.c_str());
        return 1;
    }
    const cv::Mat changed = before != after;
    const int marked = cv::countNonZero(changed);
    const int markerColoured = cv::countNonZero(changed & (after == 255));
    std::printf("%s: %d pixels marked, %d of them in the marker colour\n", out.c_str(), marked,
                markerColoured);
    return marked >= 20 && markerColoured == marked ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode == "make")
        return make(argv[2], std::stoi(argv[3]));
    if (mode == "check")
        return check(argv[2], argv[3]);
    std::fprintf(stderr, "usage: example_frames make DIR COUNT | check IN OUT\n");
    return 2;
}
