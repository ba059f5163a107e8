// DrawCross, DrawCircle and InitFont: pixels equal to OpenCV's own drawing with
// the same settings, copy-on-write of the image, refused values, and the font
// record.
#include "Fixtures.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

using zamtest::asMat;
using zamtest::payloadOf;
using zamtest::refsOf;

typedef Tmpl2DPoint<float> Point;

bool identical(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Point toCv(const CvPoint& p)
{
    return cv::Point(p.x, p.y);
}

// The texture in the given channel count: the untouched pixels, a ZamLib image
// of them to draw into, and a copy for OpenCV to draw the expected result into.
struct Canvas
{
    explicit Canvas(int channels)
        : reference(scene(channels)), image(zamtest::toZam8u(reference)), expected(reference.clone())
    {
    }
    static cv::Mat scene(int channels)
    {
        const cv::Mat grey = zamtest::texture({80, 60}, 17);
        if (channels == 1)
            return grey;
        cv::Mat colour;
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        return colour;
    }
    cv::Mat reference;
    CZamImg8u image;
    cv::Mat expected;
};

// The cross as OpenCV draws it from float ends rounded by convert: the vertical
// bar from y - a to y + a, then the horizontal bar from x - a to x + a.
void drawExpectedCross(cv::Mat& pixels, const Point& c, int arm, const cv::Scalar& colour,
                       int thickness)
{
    const float a = static_cast<float>(arm);
    cv::line(pixels, toCv(convert({c.x, c.y - a})), toCv(convert({c.x, c.y + a})), colour,
             thickness, cv::LINE_8, 0);
    cv::line(pixels, toCv(convert({c.x - a, c.y})), toCv(convert({c.x + a, c.y})), colour,
             thickness, cv::LINE_8, 0);
}

// Centres inside, on and beyond every edge of the 80 x 60 canvas, negative and
// fractional. 0.49999997f is the float just below 0.5: 0.49999997f + 1.0f is
// 1.5f in float, so an end formed in double would round one pixel short.
const Point kCentres[] = {
    {10.5f, 20.4f}, {0.49999997f, 30.0f}, {-2.3f, -1.7f}, {0.0f, 0.0f},  {79.0f, 59.0f},
    {79.5f, 59.5f}, {100.0f, 30.0f},      {-50.0f, -50.0f}, {40.0f, 65.0f}, {33.7f, 12.2f},
};
const int kArms[] = {0, 1, 3, -4, 1000};
const int kChannels[] = {1, 3};

cv::Scalar colourFor(int channels)
{
    return channels == 1 ? cv::Scalar(250) : cv::Scalar(10, 200, 90);
}

CZamPointArray arrayOf(const std::vector<Point>& points)
{
    std::vector<cv::Point2f> out;
    for (const Point& p : points)
        out.emplace_back(p.x, p.y);
    return zamtest::toArray(out);
}

TEST(DrawCross, PixelsEqualOpenCVLinesBetweenTheRoundedEnds)
{
    for (const int channels : kChannels) {
        for (const int arm : kArms) {
            for (const int thickness : {1, 3}) {
                const cv::Scalar colour = colourFor(channels);
                for (const Point& centre : kCentres) {
                    Canvas canvas(channels);
                    DrawCross(canvas.image, centre, arm, cvScalar(colour), thickness);
                    drawExpectedCross(canvas.expected, centre, arm, colour, thickness);
                    EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
                        << "centre (" << centre.x << ", " << centre.y << ") arm " << arm
                        << " thickness " << thickness << " channels " << channels;
                }

                Canvas all(channels);
                DrawCross(all.image, arrayOf({std::begin(kCentres), std::end(kCentres)}),
                          arm, cvScalar(colour), thickness);
                for (const Point& centre : kCentres)
                    drawExpectedCross(all.expected, centre, arm, colour, thickness);
                EXPECT_TRUE(identical(asMat(all.image.iplImage()), all.expected))
                    << "array, arm " << arm << " thickness " << thickness << " channels "
                    << channels;
            }
        }
    }
}

TEST(DrawCross, ExampleCentreGivesTheDocumentedBars)
{
    Canvas canvas(1);
    DrawCross(canvas.image, Point{10.5f, 20.4f}, 3, cvScalarAll(255), 1);

    cv::line(canvas.expected, {11, 17}, {11, 23}, cv::Scalar(255), 1, cv::LINE_8, 0);
    cv::line(canvas.expected, {8, 20}, {14, 20}, cv::Scalar(255), 1, cv::LINE_8, 0);
    EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected));
}

// A negative arm exchanges the ends of each bar; every setting reaches OpenCV
// as given, a colour with more components than the image has channels included.
TEST(DrawCross, ArrayDrawsEveryWholeCrossWithTheCallersSettings)
{
    const std::vector<Point> centres = {{5.0f, 6.0f}, {30.2f, 40.7f}, {-3.5f, 70.0f}};
    const CvScalar colour = cvScalar(1, 2, 3, 4);
    for (const int channels : kChannels) {
        Canvas canvas(channels);
        DrawCross(canvas.image, arrayOf(centres), -2, colour, 7);
        for (const Point& c : centres) {
            cv::line(canvas.expected, toCv(convert({c.x, c.y + 2.0f})),
                     toCv(convert({c.x, c.y - 2.0f})), cv::Scalar(colour), 7, cv::LINE_8, 0);
            cv::line(canvas.expected, toCv(convert({c.x + 2.0f, c.y})),
                     toCv(convert({c.x - 2.0f, c.y})), cv::Scalar(colour), 7, cv::LINE_8, 0);
        }
        EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
            << "channels " << channels;
    }
}

TEST(DrawCircle, PixelsEqualOpenCVCirclesAroundTheRoundedCentres)
{
    for (const int channels : kChannels) {
        for (const int radius : {0, 1, 6, 1000}) {
            for (const int thickness : {1, 3, -1}) {  // negative: filled
                const cv::Scalar colour = colourFor(channels);
                Canvas canvas(channels);
                DrawCircle(canvas.image,
                           arrayOf({std::begin(kCentres), std::end(kCentres)}), radius,
                           cvScalar(colour), thickness);
                for (const Point& centre : kCentres)
                    cv::circle(canvas.expected, toCv(convert(centre)), radius, colour, thickness,
                               cv::LINE_8, 0);
                EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
                    << "radius " << radius << " thickness " << thickness << " channels "
                    << channels;
            }
        }
    }
}

// Circles far larger than the canvas that still cross it, and ones just past
// the size at which the library stops walking the whole outline: OpenCV's own
// arithmetic holds at these sizes, so its pixels are the reference.
struct WideCircle
{
    Point centre;
    int radius;
};
const WideCircle kWideCircles[] = {
    {{40.0f, 30.0f}, 141},     {{40.0f, 30.0f}, 150},       {{-500.0f, 30.0f}, 530},
    {{40.0f, -3000.0f}, 3020}, {{40.0f, -3000.0f}, 3059},   {{3000.0f, 3000.0f}, 4200},
    {{-20000.0f, 25.5f}, 20050}, {{100.0f, 100.0f}, 60},    {{-60.0f, 90.0f}, 20001},
};

TEST(DrawCircle, CirclesWiderThanTheCanvasEqualOpenCVs)
{
    for (const int channels : kChannels) {
        for (const WideCircle& c : kWideCircles) {
            for (const int thickness : {1, 0, -1, 2, 5}) {
                const cv::Scalar colour = colourFor(channels);
                Canvas canvas(channels);
                DrawCircle(canvas.image, arrayOf({c.centre}), c.radius, cvScalar(colour),
                           thickness);
                cv::circle(canvas.expected, toCv(convert(c.centre)), c.radius, colour, thickness,
                           cv::LINE_8, 0);
                EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
                    << "centre (" << c.centre.x << ", " << c.centre.y << ") radius " << c.radius
                    << " thickness " << thickness << " channels " << channels;
            }
        }
    }
}

TEST(DrawCircle, ArrayDrawsEveryCircleWithTheCallersSettings)
{
    const std::vector<Point> centres = {{5.0f, 6.0f}, {30.2f, 40.7f}, {-3.5f, 70.0f}};
    const CvScalar colour = cvScalar(9, 8, 7, 6);
    for (const int channels : kChannels) {
        Canvas canvas(channels);
        DrawCircle(canvas.image, arrayOf(centres), 4, colour, -3);
        for (const Point& c : centres)
            cv::circle(canvas.expected, toCv(convert(c)), 4, cv::Scalar(colour), -3,
                       cv::LINE_8, 0);
        EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
            << "channels " << channels;
    }
}

// Each marker operation, on a small array where it takes one.
struct Marker
{
    const char* name;
    std::function<void(CZamImg8u&, const CZamPointArray&)> draw;
};

const Marker kMarkers[] = {
    {"DrawCross, one point",
     [](CZamImg8u& image, const CZamPointArray& points) {
         DrawCross(image, points.GetData()[0], 4, cvScalarAll(255), 1);
     }},
    {"DrawCross, array",
     [](CZamImg8u& image, const CZamPointArray& points) {
         DrawCross(image, points, 4, cvScalarAll(255), 1);
     }},
    {"DrawCircle",
     [](CZamImg8u& image, const CZamPointArray& points) {
         DrawCircle(image, points, 4, cvScalarAll(255), 1);
     }},
};

TEST(Markers, EmptyArrayDrawsNothingAndLeavesTheImageShared)
{
    const CZamPointArray empty;
    Canvas canvas(1);
    const CZamImg8u sharer(canvas.image);
    DrawCross(canvas.image, empty, 4, cvScalarAll(255), 1);
    DrawCircle(canvas.image, empty, 4, cvScalarAll(255), 1);

    EXPECT_EQ(payloadOf(canvas.image), payloadOf(sharer));
    EXPECT_EQ(refsOf(canvas.image), 2);
    EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.reference));
}

TEST(Markers, SharedImageIsMadePrivateBeforeTheFirstCall)
{
    const CZamPointArray points = arrayOf({{20.0f, 20.0f}, {50.0f, 30.0f}});
    for (const Marker& marker : kMarkers) {
        Canvas canvas(1);
        const CZamImg8u sharer(canvas.image);
        marker.draw(canvas.image, points);

        EXPECT_NE(payloadOf(canvas.image), payloadOf(sharer)) << marker.name;
        EXPECT_EQ(refsOf(canvas.image), 1) << marker.name;
        EXPECT_EQ(refsOf(sharer), 1) << marker.name;
        EXPECT_TRUE(identical(asMat(sharer.iplImage()), canvas.reference)) << marker.name;
        EXPECT_FALSE(identical(asMat(canvas.image.iplImage()), canvas.reference)) << marker.name;
    }
}

// A value OpenCV 4.6 checks, and whether it refuses it.
struct Checked
{
    const char* name;
    std::function<void(CZamImg8u&)> draw;
    bool refused;
};

const Point kMiddle = {40.0f, 30.0f};

void crossWithThickness(CZamImg8u& image, int thickness)
{
    DrawCross(image, kMiddle, 5, cvScalarAll(255), thickness);
}

void circleWith(CZamImg8u& image, int radius, int thickness)
{
    DrawCircle(image, arrayOf({kMiddle}), radius, cvScalarAll(255),
               thickness);
}

const Checked kChecked[] = {
    {"cross thickness 0", [](CZamImg8u& i) { crossWithThickness(i, 0); }, true},
    {"cross thickness -1", [](CZamImg8u& i) { crossWithThickness(i, -1); }, true},
    {"cross thickness 32768", [](CZamImg8u& i) { crossWithThickness(i, 32768); }, true},
    {"cross thickness INT_MIN", [](CZamImg8u& i) { crossWithThickness(i, INT_MIN); }, true},
    {"cross thickness 1", [](CZamImg8u& i) { crossWithThickness(i, 1); }, false},
    {"cross thickness 32767", [](CZamImg8u& i) { crossWithThickness(i, 32767); }, false},
    {"circle radius -1", [](CZamImg8u& i) { circleWith(i, -1, 1); }, true},
    {"circle thickness 32768", [](CZamImg8u& i) { circleWith(i, 5, 32768); }, true},
    {"circle radius 0", [](CZamImg8u& i) { circleWith(i, 0, 1); }, false},
    // Refused as well where the ring could not reach the canvas.
    {"huge circle thickness 32768", [](CZamImg8u& i) { circleWith(i, INT_MAX, 32768); }, true},
    {"far circle radius -2 thickness 5",
     [](CZamImg8u& i) {
         DrawCircle(i, arrayOf({{-150.0f, -150.0f}}), -2, cvScalarAll(255), 5);
     },
     true},
    {"circle thickness INT_MIN (filled)", [](CZamImg8u& i) { circleWith(i, 5, INT_MIN); }, false},
};

TEST(Markers, ValuesOpenCVRefusesReachTheCallerAsItsExceptionWithBothImagesWhole)
{
    for (const Checked& c : kChecked) {
        Canvas canvas(1);
        const CZamImg8u sharer(canvas.image);
        if (c.refused) {
            EXPECT_THROW(c.draw(canvas.image), cv::Exception) << c.name;
            EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.reference)) << c.name;
        } else {
            EXPECT_NO_THROW(c.draw(canvas.image)) << c.name;
        }
        // The image was made private before the refused call; each holds its own.
        EXPECT_NE(payloadOf(canvas.image), payloadOf(sharer)) << c.name;
        EXPECT_EQ(refsOf(canvas.image), 1) << c.name;
        EXPECT_EQ(refsOf(sharer), 1) << c.name;
        EXPECT_TRUE(identical(asMat(sharer.iplImage()), canvas.reference)) << c.name;
    }
}

// Radii near 2^31, where OpenCV's circle overflows int: around a centre on the
// canvas the outline lies far outside it, and a filled circle covers it.
TEST(Markers, CirclesOfRadiusNearTwoToTheThirtyFirstCoverTheCanvasOrMissIt)
{
    const Point centres[] = {{40.0f, 30.0f}, {0.0f, 0.0f}, {79.0f, 59.0f}, {-100.0f, 200.0f}};
    for (const Point& centre : centres) {
        for (const int radius : {1 << 30, 2000000000, INT_MAX - 1, INT_MAX}) {
            for (const int thickness : {-1, 1, 0, 3, 32767}) {
                Canvas canvas(1);
                DrawCircle(canvas.image, arrayOf({centre}), radius, cvScalarAll(255), thickness);
                const cv::Mat expected =
                    thickness < 0 ? cv::Mat(canvas.reference.size(), CV_8U, cv::Scalar(255))
                                  : canvas.reference;
                EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), expected))
                    << "centre (" << centre.x << ", " << centre.y << ") radius " << radius
                    << " thickness " << thickness;
            }
        }
    }
}

// A circle whose centre is near INT_MIN and whose radius reaches back onto the
// canvas: its rightmost point is centre + radius on the centre's row, and the
// filled circle covers that row up to it.
TEST(Markers, CircleFromNearTheIntLimitReachesTheCanvasAtCentrePlusRadius)
{
    const Point centre = {-2147483520.0f, 30.0f};  // exactly a float
    const int radius = 40 - convert(centre).x;     // 2^31 - 89
    Canvas outline(1);
    DrawCircle(outline.image, arrayOf({centre}), radius, cvScalarAll(255), 1);
    const cv::Mat drawn = asMat(outline.image.iplImage());
    cv::Mat row30 = outline.reference.row(30).clone();
    row30.at<uchar>(40) = 255;
    EXPECT_TRUE(identical(drawn.row(30), row30));

    Canvas filled(1);
    DrawCircle(filled.image, arrayOf({centre}), radius, cvScalarAll(255), -1);
    cv::Mat filledRow = filled.reference.row(30).clone();
    filledRow.colRange(0, 41).setTo(255);
    EXPECT_TRUE(identical(asMat(filled.image.iplImage()).row(30), filledRow));
}

// Thick rings of huge radius that cross the canvas, or pass just beside it,
// with every coordinate OpenCV forms still inside int: its pixels are the
// reference, though it takes a while to reach them.
const WideCircle kHugeFittingRings[] = {
    {{-1048576.0f, 30.0f}, 1048576 + 40},        {{40.0f, -16777216.0f}, 16777216 + 29},
    {{-4194304.0f, -4194304.0f}, 5931690},       {{-67108864.0f, 59.0f}, 67108864 + 79},
    {{-536870912.0f, 30.0f}, 536870912 + 40},    {{40.0f, 30.0f}, INT_MAX - 65535},
    {{200.0f, 30.0f}, 536870912},
};

TEST(DrawCircle, ThickRingsOfHugeRadiiWhoseCoordinatesFitEqualOpenCVs)
{
    for (const WideCircle& c : kHugeFittingRings) {
        for (const int thickness : {2, 3, 8, 32767}) {
            Canvas canvas(3);
            const cv::Scalar colour = colourFor(3);
            DrawCircle(canvas.image, arrayOf({c.centre}), c.radius, cvScalar(colour), thickness);
            cv::circle(canvas.expected, toCv(convert(c.centre)), c.radius, colour, thickness,
                       cv::LINE_8, 0);
            EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
                << "centre (" << c.centre.x << ", " << c.centre.y << ") radius " << c.radius
                << " thickness " << thickness;
        }
    }
}

double distanceToSegment(const cv::Point2d& p, const cv::Point2d& a, const cv::Point2d& b)
{
    const cv::Point2d ab = b - a, ap = p - a;
    const double along = std::clamp(ap.dot(ab) / ab.dot(ab), 0.0, 1.0);
    const cv::Point2d d = ap - along * ab;
    return std::sqrt(d.dot(d));
}

// The distance from a pixel to the polygon through which OpenCV draws a ring.
double distanceToRing(const std::vector<cv::Point2d>& ring, const cv::Point2d& p)
{
    double nearest = INFINITY;
    for (size_t i = 1; i < ring.size(); ++i)
        nearest = std::min(nearest, distanceToSegment(p, ring[i - 1], ring[i]));
    return nearest;
}

// Thick rings across the canvas whose far side lies past the int range, where
// OpenCV's own arithmetic wraps: every pixel well inside the band (half the
// thickness either side of the polygon) is painted, every pixel well outside
// it is untouched. The thickest band covers the whole canvas.
TEST(Markers, ThickRingsPastTheIntRangeCoverTheirBandAndNothingElse)
{
    const WideCircle cases[] = {
        {{-2147483520.0f, 30.0f}, 2147483520 + 40},
        {{2147483520.0f, 30.0f}, 2147483520 - 40},
        {{40.0f, -2147483520.0f}, 2147483520 + 30},
        {{40.0f, 2147483520.0f}, 2147483520 - 30},
        {{-1500000000.0f, -1500000000.0f}, 2121320240},
        {{-1610612736.0f, 30.0f}, 1610612736 + 79},
    };
    for (const WideCircle& c : cases) {
        const cv::Point centre = toCv(convert(c.centre));
        std::vector<cv::Point2d> ring;
        cv::ellipse2Poly(cv::Point2d(centre), cv::Size2d(c.radius, c.radius), 0, 0, 360, 5, ring);
        for (const int thickness : {3, 8, 101, 32767}) {
            Canvas canvas(1);
            DrawCircle(canvas.image, arrayOf({c.centre}), c.radius, cvScalarAll(255), thickness);
            const cv::Mat drawn = asMat(canvas.image.iplImage());
            const double half = (thickness + 1) / 2;
            int wrong = 0, inside = 0;
            for (int y = 0; y < drawn.rows; ++y) {
                for (int x = 0; x < drawn.cols; ++x) {
                    const double d = distanceToRing(ring, cv::Point2d(x, y));
                    const uchar was = canvas.reference.at<uchar>(y, x);
                    inside += d <= half - 1;
                    wrong += (d <= half - 1 && drawn.at<uchar>(y, x) != 255) ||
                             (d >= half + 1 && drawn.at<uchar>(y, x) != was);
                }
            }
            EXPECT_GT(inside, 0) << "radius " << c.radius << " thickness " << thickness;
            EXPECT_EQ(wrong, 0) << "centre (" << centre.x << ", " << centre.y << ") radius "
                                << c.radius << " thickness " << thickness;
        }
    }
}

// Crosses whose bars run far beyond the canvas: OpenCV's thick lines are filled
// row by row from their ends, so these take seconds there; the pixels must be
// OpenCV's all the same.
TEST(Markers, CrossesWithArmsNearTheIntLimitsEqualOpenCVs)
{
    const struct
    {
        int arm, thickness;
    } cases[] = {{2000000000, 3}, {-2000000000, 32767}};
    for (const auto& c : cases) {
        Canvas canvas(3);
        const cv::Scalar colour = colourFor(3);
        DrawCross(canvas.image, kMiddle, c.arm, cvScalar(colour), c.thickness);
        drawExpectedCross(canvas.expected, kMiddle, c.arm, colour, c.thickness);
        EXPECT_TRUE(identical(asMat(canvas.image.iplImage()), canvas.expected))
            << "arm " << c.arm << " thickness " << c.thickness;
    }
}

struct FontCase
{
    double hscale, vscale, shear;
};

// InitFont's result built straight into memory full of a fill pattern, so
// that any field InitFont left unset would show the pattern.
CvFont initFontOverPattern(const FontCase& c, int fourth)
{
    alignas(CvFont) unsigned char storage[sizeof(CvFont)];
    std::memset(storage, 0xA5, sizeof storage);
    const CvFont* font = new (storage) CvFont(InitFont(c.hscale, c.vscale, c.shear, fourth));
    return *font;
}

TEST(InitFont, RecordIsCvInitFontsForFaceZeroThicknessOneLineType8)
{
    const FontCase cases[] = {{1.0, 1.0, 0.0}, {0.5, 2.25, 0.3}, {3.0, 0.1, -1.5}};
    for (const FontCase& c : cases) {
        CvFont expected = {};
        cvInitFont(&expected, 0, c.hscale, c.vscale, c.shear, 1, 8);
        for (const int fourth : {0, 1, -7, 16, INT_MAX, INT_MIN}) {
            const CvFont font = initFontOverPattern(c, fourth);
            EXPECT_EQ(font.nameFont, nullptr);
            for (const double v : font.color.val)
                EXPECT_EQ(v, 0.0);
            EXPECT_EQ(font.font_face, 0);
            EXPECT_EQ(font.ascii, expected.ascii);
            EXPECT_EQ(font.greek, expected.greek);
            EXPECT_EQ(font.cyrillic, expected.cyrillic);
            EXPECT_EQ(font.hscale, expected.hscale);
            EXPECT_EQ(font.vscale, expected.vscale);
            EXPECT_EQ(font.shear, expected.shear);
            EXPECT_EQ(font.thickness, 1);
            EXPECT_EQ(font.dx, 0.0f);
            EXPECT_EQ(font.line_type, 8);
        }
    }
}

TEST(InitFont, ScaleOpenCVRefusesReachesTheCallerAsItsException)
{
    EXPECT_THROW(InitFont(0.0, 1.0, 0.0, 0), cv::Exception);
    EXPECT_THROW(InitFont(1.0, -1.0, 0.0, 0), cv::Exception);
}

}  // namespace
