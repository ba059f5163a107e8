// MatchCommand: zamcv match, the best place of a template in an image.
#include "Commands.h"

#include "Annotate.h"
#include "Frames.h"
#include "InputError.h"
#include "Output.h"
#include "Signals.h"

#include <opencv2/core.hpp>

#include <iostream>
#include <optional>
#include <stdexcept>

namespace zamcv {

namespace {

// Changes the type but not the scale: grey values 0 to 255 become 0.0 to 255.0. The conversion
// writes through a header into the new image's own memory.
CZamImg32f toFloat(const CZamImg8u& image)
{
    CZamImg32f floats(image.roiWidth(), image.roiHeight(), 1);
    cv::Mat pixels = cv::cvarrToMat(floats.writableIplImage());
    cv::cvarrToMat(image.iplImage()).convertTo(pixels, CV_32F);
    return floats;
}

std::string sizeText(const CZamImgBase& image)
{
    return std::to_string(image.roiWidth()) + "x" + std::to_string(image.roiHeight());
}

// The squared-difference methods measure error, so a perfect match scores 0. The correlation
// methods grow with likeness, so their best place is the highest score.
bool lowestIsBest(int method)
{
    return method == cv::TM_SQDIFF || method == cv::TM_SQDIFF_NORMED;
}

CZamImg32f scoreMap(const CZamImg8u& image, const CZamImg8u& templ, const MatchOptions& options)
{
    try {
        // An invalid_argument from the library is reported as a template that does not fit, with
        // both sizes, so the user sees an input error.
        return MatchTemplate(toFloat(image), toFloat(templ), options.method);
    } catch (const std::invalid_argument&) {
        throw InputError(options.templ, "template " + sizeText(templ) +
                                            " is larger than the image " + sizeText(image));
    }
}

}  // namespace

int runMatch(const MatchOptions& options)
{
    std::optional<ImageOutput> output;
    if (!options.output.empty())
        output.emplace(options.output, Paths{options.image, options.templ});
    const CZamImg8u image = readGreyImage(options.image);
    const CZamImg8u templ = readGreyImage(options.templ);
    const CZamImg32f scores = scoreMap(image, templ, options);
    double lowest = 0, highest = 0;
    cv::Point lowestAt, highestAt;
    // Both extremes are found in one pass, and the method then decides which counts. A position in
    // the score map is where the template's top left corner lies in the image, so it serves
    // unchanged as the corner of the drawn box.
    cv::minMaxLoc(cv::cvarrToMat(scores.iplImage()), &lowest, &highest, &lowestAt, &highestAt);
    const bool low = lowestIsBest(options.method);
    const cv::Point at = low ? lowestAt : highestAt;
    stopIfAsked();
    if (output)
        output->write(annotateMatch(image, cvPoint(at.x, at.y), templ.roiWidth(), templ.roiHeight()));
    // The printed score is the extreme that belongs to the printed position: the lowest for
    // squared differences, otherwise the highest.
    if (!options.quiet)
        std::cout << "best match at x=" << at.x << " y=" << at.y
                  << " score=" << (low ? lowest : highest) << " (" << options.methodName << ")\n";
    return 0;
}

}  // namespace zamcv
