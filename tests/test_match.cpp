// MatchTemplate: map sizes, both forms, and scores equal to cv::matchTemplate
// on the same pixels.
#include "Fixtures.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

using zamtest::asMat;
using zamtest::payloadOf;
using zamtest::refsOf;

namespace {

const int kMethods[] = {CV_TM_SQDIFF, CV_TM_SQDIFF_NORMED, CV_TM_CCORR,
                        CV_TM_CCORR_NORMED, CV_TM_CCOEFF, CV_TM_CCOEFF_NORMED};

// Exact equality, with no tolerance: the largest absolute difference must be zero. Size and type
// are compared first because cv::norm throws on matrices that do not match, and the && stops
// before reaching it.
bool identical(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() &&
           cv::norm(a, b, cv::NORM_INF) == 0;
}

struct MapSize
{
    cv::Size image, roi, templ, map;
};

// The map has region - template + 1 positions along each axis. For the first case that is 320 - 16
// + 1 = 305 by 240 - 16 + 1 = 225; for the third, 100 - 10 + 1 = 91 by 50 - 10 + 1 = 41, counted
// from the region and not from the 200 x 120 image.
TEST(MatchTemplate, MapCoversEveryPlacementInsideTheRegion)
{
    const MapSize cases[] = {
        {{320, 240}, {320, 240}, {16, 16}, {305, 225}},
        {{64, 48}, {64, 48}, {64, 48}, {1, 1}},
        {{200, 120}, {100, 50}, {10, 10}, {91, 41}},
    };
    for (const MapSize& c : cases) {
        CZamImg32f image = zamtest::toZam32f(zamtest::texture(c.image, 3));
        // When the sizes are equal the region stays unset, so the first two cases cover an image
        // without one.
        if (c.roi != c.image)
            cvSetImageROI(image.iplImage(), cvRect(30, 40, c.roi.width, c.roi.height));
        const CZamImg32f templ(c.templ.width, c.templ.height, 1);
        cvSet(templ.iplImage(), cvScalarAll(1));
        const CZamImg32f map = MatchTemplate(image, templ, CV_TM_CCORR);
        EXPECT_EQ(map.iplImage()->width, c.map.width);
        EXPECT_EQ(map.iplImage()->height, c.map.height);
        EXPECT_EQ(map.iplImage()->nChannels, 1);
        EXPECT_EQ(map.iplImage()->depth, IPL_DEPTH_32F);
        EXPECT_EQ(refsOf(map), 1);
    }
}

// Scenes to match in: the shared photograph when present, a texture always.
std::vector<cv::Mat> scenes()
{
    std::vector<cv::Mat> out{zamtest::texture({160, 120}, 11)};
    const cv::Mat photo = zamtest::loadGrey("box_in_scene.png");
    if (!photo.empty())
        out.push_back(photo);
    return out;
}

TEST(MatchTemplate, ScoresEqualOpenCVForEveryMethodInBothForms)
{
    for (const cv::Mat& scene : scenes()) {
        // The template is cut from the scene itself, so the best position is known in advance: the
        // cut's top-left corner. In the 160 x 120 texture that is (53, 30).
        const cv::Rect cut(scene.cols / 3, scene.rows / 4, 24, 18);
        const CZamImg32f image = zamtest::toZam32f(scene);
        const CZamImg32f templ = zamtest::toZam32f(scene(cut).clone());
        for (const int method : kMethods) {
            cv::Mat expected;
            // OpenCV scores the very pixels held by the two images, after their conversion to
            // float, so the results can be compared for exact equality.
            cv::matchTemplate(asMat(image.iplImage()), asMat(templ.iplImage()), expected,
                              method);
            const CZamImg32f returned = MatchTemplate(image, templ, method);
            // The in-place form needs a map that already has the right size, taken here from
            // OpenCV's result.
            CZamImg32f inPlace(expected.cols, expected.rows, 1);
            MatchTemplate(image, templ, inPlace, method);
            EXPECT_TRUE(identical(asMat(returned.iplImage()), expected)) << "method " << method;
            EXPECT_TRUE(identical(asMat(inPlace.iplImage()), expected)) << "method " << method;

            cv::Point best;
            // Squared differences are lowest at the best match, whereas correlation scores are
            // highest there. Only the matching output of minMaxLoc is requested; the others are
            // passed as null.
            const bool lowIsBest = method == CV_TM_SQDIFF || method == CV_TM_SQDIFF_NORMED;
            cv::minMaxLoc(expected, nullptr, nullptr, lowIsBest ? &best : nullptr,
                          lowIsBest ? nullptr : &best);
            if (method != CV_TM_CCORR && method != CV_TM_CCOEFF) {  // unnormalised: favour contrast
                EXPECT_EQ(best, cut.tl()) << "method " << method;
            }
        }
    }
}

TEST(MatchTemplate, RegionOfInterestIsWhatIsSearched)
{
    const cv::Mat scene = zamtest::texture({200, 120}, 5);
    const cv::Rect roi(30, 40, 100, 50);
    CZamImg32f image = zamtest::toZam32f(scene);
    cvSetImageROI(image.iplImage(), cvRect(roi.x, roi.y, roi.width, roi.height));
    // The cut at (60, 55) lies inside the region, at (30, 15) relative to its corner.
    const CZamImg32f templ = zamtest::toZam32f(scene(cv::Rect(60, 55, 10, 10)).clone());

    cv::Mat floats;
    scene.convertTo(floats, CV_32F);
    cv::Mat expected;
    // The expected map comes from the region's submatrix and is 91 x 41. A search of the whole
    // scene would give 191 x 111 and fail on size alone.
    cv::matchTemplate(floats(roi), asMat(templ.iplImage()), expected, CV_TM_SQDIFF_NORMED);
    const CZamImg32f map = MatchTemplate(image, templ, CV_TM_SQDIFF_NORMED);
    EXPECT_TRUE(identical(asMat(map.iplImage()), expected));
}

TEST(MatchTemplate, InPlaceDetachesASharedMapAndNeverTheInputs)
{
    const cv::Mat scene = zamtest::texture({64, 48}, 8);
    const CZamImg32f image = zamtest::toZam32f(scene);
    const CZamImg32f templ = zamtest::toZam32f(scene(cv::Rect(10, 10, 8, 8)).clone());
    const CZamImg32f imageSharer(image);
    const CZamImg32f templSharer(templ);
    // The exact map size for these inputs: 64 - 8 + 1 = 57 and 48 - 8 + 1 = 41.
    CZamImg32f map(57, 41, 1);
    // Normalised coefficient scores lie between -1 and 1, so -5 cannot be mistaken for one, and a
    // score written into the shared payload would show up in mapSharer.
    cvSet(map.iplImage(), cvScalarAll(-5));
    const CZamImg32f mapSharer(map);

    MatchTemplate(image, templ, map, CV_TM_CCOEFF_NORMED);

    EXPECT_EQ(payloadOf(image), payloadOf(imageSharer));
    EXPECT_EQ(payloadOf(templ), payloadOf(templSharer));
    EXPECT_EQ(refsOf(image), 2);
    EXPECT_NE(payloadOf(map), payloadOf(mapSharer));
    EXPECT_EQ(refsOf(map), 1);
    EXPECT_EQ(cv::norm(asMat(mapSharer.iplImage()) - cv::Scalar(-5), cv::NORM_INF), 0);
    // The template was cut at (10, 10), so that position is a perfect match. The tolerance allows
    // for float rounding.
    EXPECT_NEAR(CV_IMAGE_ELEM(map.iplImage(), float, 10, 10), 1.0, 1e-4);
}

TEST(MatchTemplate, ReturningFormRejectsATemplateLargerThanTheRegionNamingBothSizes)
{
    CZamImg32f framed(40, 40, 1);
    // The image is 40 x 40 but its region only 20 x 20. Both templates would fit the whole image,
    // so they are rejected only if the region is what gets measured.
    cvSetImageROI(framed.writableIplImage(), cvRect(5, 5, 20, 20));
    const CZamImg32f whole(20, 20, 1);
    // One template is too wide by a single pixel and the other too tall, so each axis is tested
    // alone.
    const CZamImg32f wide(21, 5, 1);
    const CZamImg32f tall(5, 30, 1);
    // A braced list needs one element type, and framed is not const, so its address is cast to
    // match that of whole.
    for (const CZamImg32f* image : {&whole, static_cast<const CZamImg32f*>(&framed)}) {
        for (const auto& [templ, named] : {std::pair(&wide, "21 x 5"), std::pair(&tall, "5 x 30")}) {
            try {
                MatchTemplate(*image, *templ, CV_TM_SQDIFF);
                ADD_FAILURE() << "accepted a " << named << " template";
            } catch (const std::invalid_argument& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find("MatchTemplate"), std::string::npos) << message;
                EXPECT_NE(message.find(named), std::string::npos) << message;
                EXPECT_NE(message.find("20 x 20"), std::string::npos) << message;
            }
        }
    }
}

// A 1 x 1 template makes the map the image's own size, so the image itself,
// or an image on its payload, can be passed as the map.
struct MapIsInput
{
    const char* what;
    bool keepSharer;  // another image holds the payload too
    bool mapIsCopy;   // the map is a second image on the payload, not the image itself
};

TEST(MatchTemplate, InPlaceIntoAnInputGivesTheReturningFormsScores)
{
    const MapIsInput cases[] = {
        {"the image itself", false, false},
        {"the image itself, shared", true, false},
        {"an image on the image's payload", false, true},
    };
    const cv::Mat scene = zamtest::texture({64, 48}, 8);
    for (const MapIsInput& c : cases) {
        for (const int method : kMethods) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            CZamImg32f image = zamtest::toZam32f(scene);
            const CZamImg32f templ = zamtest::toZam32f(scene(cv::Rect(20, 20, 1, 1)).clone());
            // Must be computed before the in-place call, which may overwrite the image that serves
            // as input here.
            const CZamImg32f expected = MatchTemplate(image, templ, method);
            const cv::Mat before = asMat(image.iplImage()).clone();
            // The second image is created only when the case needs it. In the first case the
            // payload therefore has one holder and is written without a detach, the hardest case
            // for a map that is also the input.
            std::optional<CZamImg32f> sharer;
            if (c.keepSharer || c.mapIsCopy)
                sharer.emplace(image);
            // The sharer plays one of two parts: the map itself, or a bystander whose pixels must
            // stay as they were.
            CZamImg32f& map = c.mapIsCopy ? *sharer : image;
            MatchTemplate(image, templ, map, method);
            EXPECT_TRUE(identical(asMat(map.iplImage()), asMat(expected.iplImage())));
            if (c.keepSharer) {
                EXPECT_TRUE(identical(asMat(sharer->iplImage()), before));
            }
            if (c.mapIsCopy) {
                EXPECT_TRUE(identical(asMat(image.iplImage()), before));
            }
        }
    }
}

// A template half the image's size (plus one) makes the map the template's own
// size, so the template itself can be passed as the map.
TEST(MatchTemplate, InPlaceIntoTheTemplateGivesTheReturningFormsScores)
{
    // The numbers are chosen so that the map equals the template: 63 - 32 + 1 = 32 and 47 - 24 + 1
    // = 24.
    const cv::Mat scene = zamtest::texture({63, 47}, 8);
    const CZamImg32f image = zamtest::toZam32f(scene);
    for (const int method : kMethods) {
        SCOPED_TRACE("method " + std::to_string(method));
        // Built afresh for each method, because the in-place call replaces the template's pixels
        // with scores.
        CZamImg32f templ = zamtest::toZam32f(scene(cv::Rect(10, 8, 32, 24)).clone());
        const CZamImg32f expected = MatchTemplate(image, templ, method);
        MatchTemplate(image, templ, templ, method);
        EXPECT_TRUE(identical(asMat(templ.iplImage()), asMat(expected.iplImage())));
    }
}

// A 5 x 5 template in a 20 x 20 image needs a 16 x 16 map, so 4 x 4 is refused. A template wider
// than the image also raises cv::Exception here, unlike the std::invalid_argument of the returning
// form.
TEST(MatchTemplate, InPlaceFormRefusesAMapOfTheWrongSize)
{
    const CZamImg32f image(20, 20, 1);
    const CZamImg32f templ(5, 5, 1);
    const CZamImg32f wide(21, 5, 1);
    CZamImg32f small(4, 4, 1);
    CZamImg32f anyMap(1, 1, 1);
    EXPECT_THROW(MatchTemplate(image, templ, small, CV_TM_SQDIFF), cv::Exception);
    EXPECT_THROW(MatchTemplate(image, wide, anyMap, CV_TM_SQDIFF), cv::Exception);
}

}  // namespace
