// crop_image: writes a rectangle of an image to a new file, so that the tool's
// tests can cut a template from a real photograph.
// usage: crop_image IN X Y WIDTH HEIGHT OUT
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: crop_image IN X Y WIDTH HEIGHT OUT\n");
        return 2;
    }
    const cv::Mat image = cv::imread(argv[1], cv::IMREAD_UNCHANGED);
    const cv::Rect area(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]),
                        std::stoi(argv[5]));
    if (image.empty() || (area & cv::Rect(0, 0, image.cols, image.rows)) != area) {
        std::fprintf(stderr, "crop_image: cannot cut that rectangle from %s\n", argv[1]);
        return 2;
    }
    return cv::imwrite(argv[6], image(area)) ? 0 : 1;
}
