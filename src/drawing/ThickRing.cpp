// ThickRing: OpenCV's ring of thickness above 1 (imgproc's EllipseEx, PolyLine,
// ThickLine and FillConvexPoly) rebuilt in 64-bit arithmetic, with the rows
// above the canvas skipped instead of walked.
//
// cv::circle draws such a ring as an open polyline through the points of
// ellipse2Poly, in 16.16 fixed point. Each segment is a convex quad, the segment
// moved sideways by half the thickness both ways, filled row by row from its
// top vertex; each segment's end (and the first one's start) gets a filled
// one-pixel circle as a round cap. OpenCV casts these coordinates to int and
// steps through every row above the canvas; here they stay 64-bit and a quad's
// edges jump to the canvas's first row, so that the pixels stay OpenCV's
// wherever its arithmetic holds and the time depends on the canvas only.
#include "WideCircle.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zamdraw {

namespace {

const int kShift = 16;
const int64_t kOne = int64_t{1} << kShift;
const int64_t kHalf = kOne / 2;
// The thickest ring OpenCV draws.
const int kMaxThickness = 32767;

// OpenCV's polygon step in degrees for a ring of this radius.
int stepFor(int64_t radius)
{
    return radius < 3 ? 90 : radius < 10 ? 30 : radius < 15 ? 18 : 5;
}

// The ring's points in fixed point, rounded and deduplicated as EllipseEx does
// (with llrint in place of cvRound, which overflows past int).
std::vector<cv::Point2l> ringPoints(const cv::Point2l& centre, int64_t radius)
{
    std::vector<cv::Point2d> exact;
    const cv::Point2d c(static_cast<double>(centre.x * kOne), static_cast<double>(centre.y * kOne));
    const double r = static_cast<double>(radius * kOne);
    cv::ellipse2Poly(c, cv::Size2d(r, r), 0, 0, 360, stepFor(radius), exact);
    std::vector<cv::Point2l> points;
    for (const cv::Point2d& e : exact) {
        cv::Point2l p(std::llrint(e.x / kOne) * kOne, std::llrint(e.y / kOne) * kOne);
        p.x += std::llrint(e.x - static_cast<double>(p.x));
        p.y += std::llrint(e.y - static_cast<double>(p.y));
        if (points.empty() || p != points.back())
            points.push_back(p);
    }
    if (points.size() == 1)
        points.assign(2, cv::Point2l(centre.x * kOne, centre.y * kOne));
    return points;
}

// Paints columns from..to (inclusive, clipped to the canvas) of one row.
void paintColumns(cv::Mat& canvas, int64_t row, int64_t from, int64_t to, const cv::Scalar& colour)
{
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, canvas.cols - 1);
    if (from <= to)
        canvas.row(static_cast<int>(row))
            .colRange(static_cast<int>(from), static_cast<int>(to) + 1)
            .setTo(colour);
}

void paintPixel(cv::Mat& canvas, int64_t x, int64_t y, const cv::Scalar& colour)
{
    if (0 <= x && x < canvas.cols && 0 <= y && y < canvas.rows)
        canvas(cv::Rect(static_cast<int>(x), static_cast<int>(y), 1, 1)) = colour;
}

// OpenCV's one-pixel line between fixed-point ends (Line2): clipped to the
// canvas in fixed point, ordered along its longer axis, and stepped one pixel
// at a time along it from the first end's pixel, the second end's pixel
// painted as well.
void paintLine(cv::Mat& canvas, cv::Point2l from, cv::Point2l to, const cv::Scalar& colour)
{
    if (!cv::clipLine(cv::Size2l(canvas.cols * kOne, canvas.rows * kOne), from, to))
        return;
    const bool alongX = std::abs(to.x - from.x) > std::abs(to.y - from.y);
    if (alongX ? to.x < from.x : to.y < from.y)
        std::swap(from, to);
    paintPixel(canvas, (to.x + kHalf) >> kShift, (to.y + kHalf) >> kShift, colour);
    if (alongX) {
        const int64_t step = (to.y - from.y) * kOne / ((to.x - from.x) | 1);
        int64_t y = from.y + kHalf;
        for (int64_t x = (from.x + kHalf) >> kShift, n = (to.x - from.x) >> kShift; n >= 0;
             ++x, --n, y += step)
            paintPixel(canvas, x, y >> kShift, colour);
    } else {
        const int64_t step = (to.x - from.x) * kOne / ((to.y - from.y) | 1);
        int64_t x = from.x + kHalf;
        for (int64_t y = (from.y + kHalf) >> kShift, n = (to.y - from.y) >> kShift; n >= 0;
             ++y, --n, x += step)
            paintPixel(canvas, x >> kShift, y, colour);
    }
}

// One side of a quad being filled: the vertex it leaves from, its direction
// round the quad, its x at the current row, its step per row, and the row
// where it ends.
struct Edge
{
    int idx, di;
    int64_t x, dx, ye;
};

// Moves an edge that ends at or above row y on to the next side that reaches
// below it, as FillConvexPoly does; edges counts the sides left for both.
void advance(Edge& e, const cv::Point2l (&v)[4], int64_t y, int& edges)
{
    if (y < e.ye)
        return;
    int idx0 = e.idx;
    int idx = (idx0 + e.di) % 4;
    while (edges-- > 0) {
        const int64_t ty = (v[idx].y + kHalf) >> kShift;
        if (ty > y) {
            const int64_t xs = v[idx0].x, xe = v[idx].x;
            e.ye = ty;
            e.dx = ((xe - xs) * 2 + (ty - y)) / (2 * (ty - y));
            e.x = xs;
            e.idx = idx;
            return;
        }
        idx0 = idx;
        idx = (idx + e.di) % 4;
    }
}

// One row of a quad: the columns between its edges, rounded as FillConvexPoly does.
void paintRowSpan(cv::Mat& canvas, int64_t row, const Edge& a, const Edge& b,
                  const cv::Scalar& colour)
{
    const Edge& left = a.x > b.x ? b : a;
    const Edge& right = a.x > b.x ? a : b;
    paintColumns(canvas, row, (left.x + kHalf) >> kShift, (right.x + kHalf) >> kShift, colour);
}

// FillConvexPoly for a quad in fixed point: its outline, then its rows.
void fillQuad(cv::Mat& canvas, const cv::Point2l (&v)[4], const cv::Scalar& colour)
{
    int imin = 0;
    int64_t xmin = v[0].x, xmax = v[0].x, ymin = v[0].y, ymax = v[0].y;
    cv::Point2l p0 = v[3];
    for (int i = 0; i < 4; ++i) {
        if (v[i].y < ymin) {
            ymin = v[i].y;
            imin = i;
        }
        ymax = std::max(ymax, v[i].y);
        xmax = std::max(xmax, v[i].x);
        xmin = std::min(xmin, v[i].x);
        paintLine(canvas, p0, v[i], colour);
        p0 = v[i];
    }
    xmin = (xmin + kHalf) >> kShift;
    xmax = (xmax + kHalf) >> kShift;
    ymin = (ymin + kHalf) >> kShift;
    ymax = (ymax + kHalf) >> kShift;
    if (xmax < 0 || ymax < 0 || xmin >= canvas.cols || ymin >= canvas.rows)
        return;
    ymax = std::min<int64_t>(ymax, canvas.rows - 1);

    Edge edge[2] = {{imin, 1, -kOne, 0, ymin}, {imin, 3, -kOne, 0, ymin}};
    int edges = 4;
    int64_t y = ymin;
    do {
        advance(edge[0], v, y, edges);
        advance(edge[1], v, y, edges);
        if (edges < 0)
            break;
        // Above the canvas nothing is painted until a side ends or row 0.
        int64_t rows = 1;
        if (y >= 0)
            paintRowSpan(canvas, y, edge[0], edge[1], colour);
        else
            rows = std::min({int64_t{0}, edge[0].ye, edge[1].ye, ymax + 1}) - y;
        edge[0].x += edge[0].dx * rows;
        edge[1].x += edge[1].dx * rows;
        y += rows;
    } while (y <= ymax);
}

// ThickLine for LINE_8: the quad of the segment, and the round caps flags asks
// for (1: at from, 2: at to).
void paintSegment(cv::Mat& canvas, const cv::Point2l& from, const cv::Point2l& to,
                  const cv::Scalar& colour, int thickness, int flags)
{
    const double dx = static_cast<double>(from.x - to.x) / kOne;
    const double dy = static_cast<double>(to.y - from.y) / kOne;
    const double length2 = dx * dx + dy * dy;
    const int64_t half = int64_t{thickness} << (kShift - 1);
    if (std::fabs(length2) > DBL_EPSILON) {
        const double scale = static_cast<double>(half + (thickness & 1) * kHalf) / std::sqrt(length2);
        const cv::Point2l d(cvRound(dy * scale), cvRound(dx * scale));
        const cv::Point2l quad[4] = {from + d, from - d, to - d, to + d};
        fillQuad(canvas, quad, colour);
    }
    const int64_t capRadius = (half + kHalf) >> kShift;
    const cv::Point2l ends[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        if (flags & (i + 1)) {
            const cv::Point2l cap((ends[i].x + kHalf) >> kShift, (ends[i].y + kHalf) >> kShift);
            paintMidpointCircle(canvas, cap, static_cast<int>(capRadius), colour, true);
        }
    }
}

// Past the int range OpenCV's arithmetic no longer describes the ring, and
// its quads' per-row steps drift by hundreds of pixels over such lengths; the
// ring is painted as what it stands for instead: every pixel within half the
// thickness of the polygon through ellipse2Poly's points.
bool fitsInt(const cv::Point& centre, int radius)
{
    const int64_t reach = std::max(std::abs(int64_t{centre.x}), std::abs(int64_t{centre.y})) +
                          radius + kMaxThickness;
    return reach < INT_MAX;
}

// A closed interval of x; empty when low > high.
struct Span
{
    double low, high;
};

// Where row y meets the disc of radius h around p.
Span discOnRow(const cv::Point2d& p, double h, double y)
{
    const double dy = y - p.y;
    if (std::abs(dy) > h)
        return {1, 0};
    const double dx = std::sqrt(h * h - dy * dy);
    return {p.x - dx, p.x + dx};
}

// The x for which k * x + c lies in [low, high], intersected with span.
Span within(Span span, double k, double c, double low, double high)
{
    if (k == 0)
        return c >= low && c <= high ? span : Span{1, 0};
    double a = (low - c) / k, b = (high - c) / k;
    if (a > b)
        std::swap(a, b);
    return {std::max(span.low, a), std::min(span.high, b)};
}

// Where row y meets the points within h of the segment a-b: the two end
// discs and the band beside the segment, which together form a convex shape.
Span capsuleOnRow(const cv::Point2d& a, const cv::Point2d& b, double h, double y)
{
    Span span = discOnRow(a, h, y);
    const Span end = discOnRow(b, h, y);
    const cv::Point2d ab = b - a;
    const double length = std::sqrt(ab.dot(ab));
    Span side{end.low, end.high};
    if (length > 0) {
        const cv::Point2d u = ab / length;
        const double along = (y - a.y) * u.y - a.x * u.x;   // (p - a) . u  = u.x * x + along
        const double across = -(y - a.y) * u.x - a.x * u.y;  // (p - a) x u = u.y * x + across
        side = within({-INFINITY, INFINITY}, u.x, along, 0, length);
        side = within(side, u.y, across, -h, h);
    }
    for (const Span& s : {end, side}) {
        if (s.low > s.high)
            continue;
        span = span.low > span.high ? s : Span{std::min(span.low, s.low), std::max(span.high, s.high)};
    }
    return span;
}

void paintBand(cv::Mat& canvas, const cv::Point& centre, int radius, const cv::Scalar& colour,
               int thickness)
{
    std::vector<cv::Point2d> ring;
    cv::ellipse2Poly(cv::Point2d(centre), cv::Size2d(radius, radius), 0, 0, 360, stepFor(radius),
                     ring);
    const double h = (thickness + 1) / 2;
    for (size_t i = 1; i < ring.size(); ++i) {
        const cv::Point2d &a = ring[i - 1], &b = ring[i];
        if (std::max(a.x, b.x) + h < 0 || std::min(a.x, b.x) - h > canvas.cols ||
            std::max(a.y, b.y) + h < 0 || std::min(a.y, b.y) - h > canvas.rows)
            continue;
        const double top = std::max(std::floor(std::min(a.y, b.y) - h), 0.0);
        const double bottom = std::min(std::ceil(std::max(a.y, b.y) + h), canvas.rows - 1.0);
        for (int row = static_cast<int>(top); row <= bottom; ++row) {
            const Span s = capsuleOnRow(a, b, h, row);
            // Clamped before the cast: a span may reach far past the canvas.
            const double from = std::max(std::ceil(s.low), -1.0);
            const double to = std::min(std::floor(s.high), static_cast<double>(canvas.cols));
            paintColumns(canvas, row, static_cast<int64_t>(from), static_cast<int64_t>(to), colour);
        }
    }
}

}  // namespace

void paintThickCircle(cv::Mat& canvas, const cv::Point& centre, int radius,
                      const cv::Scalar& colour, int thickness)
{
    if (!fitsInt(centre, radius)) {
        paintBand(canvas, centre, radius, colour, thickness);
        return;
    }
    const std::vector<cv::Point2l> points = ringPoints(centre, radius);
    int flags = 3;  // PolyLine, open: the first segment has both caps
    for (size_t i = 1; i < points.size(); ++i) {
        paintSegment(canvas, points[i - 1], points[i], colour, thickness, flags);
        flags = 2;
    }
}

}  // namespace zamdraw
