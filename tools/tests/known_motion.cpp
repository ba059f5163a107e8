// known_motion: frames of a picture moved by a known homography, for the
// tests and the accuracy bench to measure tracks against the truth. Each frame
// is the picture (a photo, or a generated texture) seen through its own
// homography; truth.txt has one line per frame: the 9 numbers, row by row, of
// the homography from frame 0's coordinates to that frame's, then the box
// x y w h that an occluder covers in it (0 0 0 0 where none does).
// usage: known_motion CASE FRAMES OUT_DIR [PICTURE [WIDTH HEIGHT]]
//   CASE is one of: rotate-zoom, turn, perspective, pan, noise, light, blur,
//   occluder, border. Frames are PNG files frame_0000.png ..., 320x240 unless
//   given; PICTURE - is the generated texture.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <string>

namespace {

cv::Size frameSize(320, 240);

// A texture with detail at several scales: blurred noise, summed.
cv::Mat1b generatedPicture()
{
    cv::RNG random(27);
    cv::Mat1f sum(600, 800, 0.0f);
    for (const double blur : {1.0, 2.5, 6.0}) {
        cv::Mat1f noise(sum.size());
        random.fill(noise, cv::RNG::UNIFORM, 0, 255);
        cv::GaussianBlur(noise, noise, cv::Size(), blur);
        cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
        sum += noise / 3;
    }
    cv::Mat1b picture;
    cv::normalize(sum, sum, 0, 255, cv::NORM_MINMAX);
    sum.convertTo(picture, CV_8U);
    return picture;
}

cv::Matx33d translation(double x, double y)
{
    return {1, 0, x, 0, 1, y, 0, 0, 1};
}

// Turned by `degrees` and scaled by `scale` about the frame's centre.
cv::Matx33d turn(double degrees, double scale)
{
    const double c = scale * std::cos(degrees * CV_PI / 180), s = scale * std::sin(degrees * CV_PI / 180);
    const double cx = frameSize.width / 2.0, cy = frameSize.height / 2.0;
    return translation(cx, cy) * cv::Matx33d(c, -s, 0, s, c, 0, 0, 0, 1) * translation(-cx, -cy);
}

// A case: the homography of frame k of n (frame 0's coordinates to frame k's),
// and what it does to the pixels besides.
struct Case
{
    std::function<cv::Matx33d(double k, int n)> motion;
    std::function<void(cv::Mat1f& frame, int k, int n)> after = nullptr;
    double blurFrames = 0;  // the exposure, in frames of motion, averaged over
    bool occluded = false;
};

const std::map<std::string, Case>& cases()
{
    static const std::map<std::string, Case> table = {
        {"rotate-zoom", {[](double k, int) { return turn(0.35 * k, std::pow(1.004, k)); }}},
        {"turn", {[](double k, int n) { return turn(90 * k / (n - 1), std::pow(1.5, k / (n - 1))); }}},
        {"perspective",
         {[](double k, int) {
             const double cx = frameSize.width / 2.0, cy = frameSize.height / 2.0;
             const cv::Matx33d tilt(1, 0, 0.4 * k, 0, 1, 0.2 * k, 4e-5 * k, 2.5e-5 * k, 1);
             return translation(cx, cy) * tilt * translation(-cx, -cy);
         }}},
        {"pan", {[](double k, int) { return translation(-11 * k, -5 * k); }}},
        {"noise",
         {[](double k, int) { return turn(0.25 * k, std::pow(1.003, k)); },
          [](cv::Mat1f& frame, int k, int) {
              cv::Mat1f noise(frame.size());
              cv::RNG(1000 + k).fill(noise, cv::RNG::NORMAL, 0, 8);
              frame += noise;
          }}},
        {"light",
         {[](double k, int) { return turn(0.25 * k, std::pow(1.003, k)) * translation(-k, 0); },
          [](cv::Mat1f& frame, int k, int n) {
              // Darker and lifted over the run, with a ramp across the frame.
              const double t = static_cast<double>(k) / (n - 1);
              frame = frame * (1 - 0.45 * t) + 40 * t;
              for (int x = 0; x < frame.cols; ++x)
                  frame.col(x) += 30 * t * x / frame.cols;
          }}},
        {"blur", {[](double k, int) { return translation(-6 * k, -2 * k); }, nullptr, 1}},
        {"occluder",
         {[](double k, int) { return turn(0.2 * k, 1) * translation(-k, 0); }, nullptr, 0, true}},
        {"border", {[](double k, int) { return translation(-3 * k, 0); }}},
    };
    return table;
}

// The occluder's box in frame k: a square of texture of its own sliding
// right, in proportion to the frame.
cv::Rect occluderBox(int k)
{
    const double s = frameSize.width / 320.0;
    return cv::Rect(cv::Point2d(s * (4 * k - 60), s * 70), cv::Size2d(s * 70, s * 70));
}

cv::Mat1f seenThrough(const cv::Mat1f& picture, const cv::Matx33d& frameFromFirst)
{
    // Frame 0 shows the middle of the picture.
    const cv::Matx33d firstFromPicture =
        translation(-(picture.cols - frameSize.width) / 2.0, -(picture.rows - frameSize.height) / 2.0);
    cv::Mat1f frame;
    // The reflected picture is a plane like the picture itself: points there
    // move by the homography too.
    cv::warpPerspective(picture, frame, frameFromFirst * firstFromPicture, frameSize,
                        cv::INTER_CUBIC, cv::BORDER_REFLECT_101);
    return frame;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc == 6 || argc > 7 || !cases().count(argv[1])) {
        std::fprintf(stderr, "usage: known_motion CASE FRAMES OUT_DIR [PICTURE [WIDTH HEIGHT]]\n");
        return 2;
    }
    if (argc == 7)
        frameSize = cv::Size(std::stoi(argv[5]), std::stoi(argv[6]));
    const bool photo = argc >= 5 && std::string(argv[4]) != "-";
    const Case& motion = cases().at(argv[1]);
    const int frames = std::stoi(argv[2]);
    const std::string folder = argv[3];
    const cv::Mat1b read = photo ? cv::imread(argv[4], cv::IMREAD_GRAYSCALE) : generatedPicture();
    if (read.empty()) {
        std::fprintf(stderr, "known_motion: cannot read %s\n", argv[4]);
        return 2;
    }
    cv::Mat1f picture;
    read.convertTo(picture, CV_32F);
    const cv::Mat1b occluderTexture = generatedPicture()(cv::Rect(cv::Point(), occluderBox(0).size())).clone();
    std::ofstream truth(folder + "/truth.txt");
    for (int k = 0; k < frames; ++k) {
        cv::Mat1f frame;
        if (motion.blurFrames > 0) {
            // The exposure: the mean of the picture at instants around k.
            const int instants = 9;
            frame = cv::Mat1f::zeros(frameSize);
            for (int i = 0; i < instants; ++i) {
                const double t = k + motion.blurFrames * (i / (instants - 1.0) - 0.5);
                frame += seenThrough(picture, motion.motion(t, frames)) / instants;
            }
        } else {
            frame = seenThrough(picture, motion.motion(k, frames));
        }
        if (motion.after)
            motion.after(frame, k, frames);
        cv::Rect box;
        if (motion.occluded) {
            box = occluderBox(k) & cv::Rect(cv::Point(), frameSize);
            cv::Mat1f texture;
            occluderTexture.convertTo(texture, CV_32F);
            const cv::Rect whole = occluderBox(k);
            texture(cv::Rect(box.tl() - whole.tl(), box.size())).copyTo(frame(box));
        }
        cv::Mat1b pixels;
        frame.convertTo(pixels, CV_8U);  // rounded and saturated
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%04d.png", k);
        if (!cv::imwrite(folder + name, pixels)) {
            std::fprintf(stderr, "known_motion: cannot write %s%s\n", folder.c_str(), name);
            return 1;
        }
        const cv::Matx33d h = motion.motion(k, frames) * (1 / motion.motion(k, frames)(2, 2));
        char line[512];
        std::snprintf(line, sizeof line,
                      "%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d %d %d\n", h(0, 0),
                      h(0, 1), h(0, 2), h(1, 0), h(1, 1), h(1, 2), h(2, 0), h(2, 1), h(2, 2), box.x,
                      box.y, box.width, box.height);
        truth << line;
    }
    return truth ? 0 : 1;
}
