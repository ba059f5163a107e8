// Match: zamcv match, the best places of a template in an image.
#include "commands/Commands.h"

#include "cli/OptionTable.h"
#include "cli/Signals.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/Decode.h"
#include "input/PixelLimit.h"
#include "output/Json.h"
#include "output/Output.h"
#include "track/Annotate.h"

#include <opencv2/imgproc.hpp>

#include <iostream>
#include <optional>
#include <stdexcept>

namespace zamcv {

namespace {

// OpenCV's code for the method the option names (one of matchMethods).
int methodCode(const std::string& name)
{
    for (const MatchMethod& method : matchMethods())
        if (name == method.name)
            return method.code;
    // Reached only if the parser let through a name that matchMethods lacks. That is a mistake in
    // the program and not in the input, hence logic_error instead of UserError.
    throw std::logic_error("--method " + name + " passed the parser");
}

// The score is the raw value from the map; whether a low or a high one is good depends on the
// method.
struct Place
{
    cv::Point at;  // top-left corner of the template
    double score;
};

CZamImg32f toFloat(const CZamImg8u& image)
{
    CZamImg32f floats(image.roiWidth(), image.roiHeight(), 1);
    // This Mat is a header over the buffer of floats, not a copy. convertTo writes into it only
    // while size and type already match; otherwise it would allocate a buffer of its own and
    // floats would stay unfilled. Values are not scaled: 255 becomes 255.0.
    cv::Mat pixels = cv::cvarrToMat(floats.writableIplImage());
    cv::cvarrToMat(image.iplImage()).convertTo(pixels, CV_32F);
    return floats;
}

std::string sizeText(const CZamImgBase& image)
{
    return std::to_string(image.roiWidth()) + "x" + std::to_string(image.roiHeight());
}

// These two methods sum squared differences, so a perfect fit scores 0; the others grow with
// likeness.
bool lowestIsBest(int method)
{
    return method == cv::TM_SQDIFF || method == cv::TM_SQDIFF_NORMED;
}

CZamImg32f scoreMap(const CZamImg8u& image, const CZamImg8u& templ, const Options& options)
{
    try {
        return MatchTemplate(toFloat(image), toFloat(templ), methodCode(options.method));
    } catch (const std::invalid_argument&) {
        // An invalid_argument is taken to mean a template too large for the image and is reported
        // with both sizes. The logic_error of methodCode is its base class, so it is not caught
        // here.
        throw UserError(options.operands[1], "template " + sizeText(templ) +
                                                 " is larger than the image " + sizeText(image));
    }
}

// Up to `count` places, best first, whose w x h boxes do not overlap: each
// place taken rules out every place whose box would overlap its own.
std::vector<Place> bestPlaces(const cv::Mat& scores, int count, int method, cv::Size templ)
{
    std::vector<Place> places;
    // A mask with one byte per score: minMaxLoc looks only where it is nonzero, so setting a part
    // to 0 takes those places out of later rounds while the scores stay untouched.
    cv::Mat allowed(scores.size(), CV_8UC1, cv::Scalar(255));
    const bool low = lowestIsBest(method);
    while (static_cast<int>(places.size()) < count) {
        double lowest = 0, highest = 0;
        cv::Point lowestAt(-1, -1), highestAt(-1, -1);
        cv::minMaxLoc(scores, &lowest, &highest, &lowestAt, &highestAt, allowed);
        const cv::Point at = low ? lowestAt : highestAt;
        // With nothing left in the mask, minMaxLoc gives the position -1, -1. The result can
        // therefore hold fewer places than count.
        if (at.x < 0)
            break;
        places.push_back({at, low ? lowest : highest});
        // For a template 10 wide placed at x = 50, boxes starting at 41 to 59 share a column with
        // it: the start is 50 - 10 + 1 = 41 and the width 2 * 10 - 1 = 19. Those at 40 and 60 only
        // touch it and stay allowed.
        const cv::Rect overlapping(at.x - templ.width + 1, at.y - templ.height + 1,
                                   2 * templ.width - 1, 2 * templ.height - 1);
        // Clipped to the map, because a region reaching past the edge of a Mat throws. The place
        // just taken is inside the region, so it cannot be found again.
        allowed(overlapping & cv::Rect(0, 0, allowed.cols, allowed.rows)).setTo(0);
    }
    return places;
}

std::string placeJson(const Place& place)
{
    return JsonObject().add("x", place.at.x).add("y", place.at.y).add("score", place.score).text();
}

std::string matchJson(const Options& options, const CZamImg8u& image, const CZamImg8u& templ,
                      const std::vector<Place>& places)
{
    JsonObject json;
    json.add("version", jsonVersion)
        .add("command", "match")
        .add("image", options.operands[0])
        .add("template", options.operands[1])
        .add("method", options.method)
        .add("image_width", image.roiWidth())
        .add("image_height", image.roiHeight())
        .add("template_width", templ.roiWidth())
        .add("template_height", templ.roiHeight())
        .addJson("best", placeJson(places.front()));
    // The list starts with the best place again, so it is complete without "best". It is left out
    // when options.top is 0.
    if (options.top > 0) {
        std::string list = "[";
        for (std::size_t i = 0; i < places.size(); ++i)
            list += (i ? ", " : "") + placeJson(places[i]);
        json.addJson("top", list + "]");
    }
    return json.text();
}

void printText(const Options& options, const std::vector<Place>& places)
{
    // front() needs at least one place, here as in matchJson.
    const Place& best = places.front();
    std::cout << "best match at x=" << best.at.x << " y=" << best.at.y << " score=" << best.score
              << " (" << options.method << ")\n";
    // The best place is printed above as the first, so this loop starts at index 1 and its first
    // line reads "match 2".
    for (std::size_t i = 1; i < places.size(); ++i)
        std::cout << "match " << i + 1 << " at x=" << places[i].at.x << " y=" << places[i].at.y
                  << " score=" << places[i].score << "\n";
}

}  // namespace

int runMatch(const Options& options)
{
    std::optional<ImageOutput> output;
    if (!options.output.empty())
        output.emplace(options.output,
                       Paths{pathOf(options.operands[0]), pathOf(options.operands[1])});
    const Frame image = readImage(pathOf(options.operands[0]));
    const Frame templ = readImage(pathOf(options.operands[1]));
    const CZamImg32f scores = scoreMap(image.grey, templ.grey, options);
    const cv::Size templSize(templ.grey.roiWidth(), templ.grey.roiHeight());
    // At least one place is asked for, even when options.top is 0, since both printers need a best
    // one. The Mat passed in is a view of scores, which has to outlive the call.
    const std::vector<Place> places =
        bestPlaces(cv::cvarrToMat(scores.iplImage()), std::max(options.top, 1),
                   methodCode(options.method), templSize);
    // Comes after the search and before any output, so a stop asked for meanwhile is seen before
    // the picture is written.
    stopIfAsked();
    if (output) {
        // Only the corners are collected, in the order best first; one width and height serve them
        // all, as each box has the template's size.
        std::vector<CvPoint> corners;
        for (const Place& place : places)
            corners.push_back(cvPoint(place.at.x, place.at.y));
        output->write(annotateMatch(image.picture, corners, templSize.width, templSize.height));
    }
    if (options.json)
        std::cout << matchJson(options, image.grey, templ.grey, places) << "\n";
    else if (!options.quiet)
        printText(options, places);
    return 0;
}

}  // namespace zamcv
