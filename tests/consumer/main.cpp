// Matches a template cut from a small quadratic image and checks the best
// score's place, and that the headers' version is the package's.
#include <ZamOpenCVTools.h>

#include <cstdio>
#include <string>

// The exit status carries the verdict: 0 when both checks pass, 1 when either fails.
int main()
{
    const std::string version = std::to_string(ZAMOPENCVTOOLS_VERSION_MAJOR) + "." +
                                std::to_string(ZAMOPENCVTOOLS_VERSION_MINOR) + "." +
                                std::to_string(ZAMOPENCVTOOLS_VERSION_PATCH);
    if (version != ZAM_EXPECTED_VERSION) {
        std::printf("the headers say version %s, the package %s\n", version.c_str(),
                    ZAM_EXPECTED_VERSION);
        return 1;
    }

    CZamImg32f image(16, 12, 1);
    IplImage* pixels = image.writableIplImage();
    // Values grow strictly with x and with y, so no two 4 x 3 patches are equal and only one place
    // can match exactly.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            CV_IMAGE_ELEM(pixels, float, y, x) = static_cast<float>(x * x + 3 * y * y + x * y);
    CZamImg32f templ(4, 3, 1);
    IplImage* cut = templ.writableIplImage();
    // Copies columns 9 to 12 and rows 5 to 7, which makes (9, 5) the expected match.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            CV_IMAGE_ELEM(cut, float, y, x) = CV_IMAGE_ELEM(pixels, float, y + 5, x + 9);

    // The map is 13 x 10 (16 - 4 + 1 by 12 - 3 + 1), one score per placement.
    const CZamImg32f map = MatchTemplate(image, templ, CV_TM_SQDIFF);
    double best = 0;
    CvPoint at;
    // Squared differences fall to 0 at a perfect match, so the minimum is the best score.
    cvMinMaxLoc(map.iplImage(), &best, nullptr, &at, nullptr);
    std::printf("best match at (%d, %d), score %g\n", at.x, at.y, best);
    return at.x == 9 && at.y == 5 && best < 1e-3 ? 0 : 1;
}
