// Corners: zamcv corners, the corners of one image marked with crosses
// and listed as text, JSON or CSV.
#include "commands/Commands.h"

#include "cli/Signals.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/Decode.h"
#include "output/Json.h"
#include "output/Output.h"
#include "track/Annotate.h"
#include "track/Points.h"

#include <iostream>
#include <optional>

namespace zamcv {

namespace {

std::string cornersJson(const Options& options, const CZamImg8u& image,
                        const CZamPointArray& corners)
{
    // The array is put together as text, with a separator before each element but the first, and
    // handed to addJson as finished JSON. No corners give "[]" and a count of 0.
    std::string list = "[";
    for (int i = 0; i < corners.GetSize(); ++i)
        list += (i ? ", " : "") + JsonObject()
                                      .add("x", static_cast<double>(corners.GetData()[i].x))
                                      .add("y", static_cast<double>(corners.GetData()[i].y))
                                      .text();
    return JsonObject()
        .add("version", jsonVersion)
        .add("command", "corners")
        .add("image", options.operands[0])
        .add("width", image.roiWidth())
        .add("height", image.roiHeight())
        .add("max_corners", options.maxCorners)
        .add("quality", options.quality)
        .add("min_distance", options.minDistance)
        .add("refine", options.refine)
        .add("count", corners.GetSize())
        .addJson("corners", list + "]")
        .text();
}

void printCsv(const CZamPointArray& corners)
{
    // The header is printed even when no corner was found, so the output has its columns in either
    // case. Numbers go through jsonNumber, as one format for CSV.
    std::cout << "x,y\n";
    for (int i = 0; i < corners.GetSize(); ++i)
        std::cout << jsonNumber(corners.GetData()[i].x) << "," << jsonNumber(corners.GetData()[i].y)
                  << "\n";
}

}  // namespace

int runCorners(const Options& options)
{
    // Stays empty without an output name, which is what the test before write relies on. It is
    // made before the image is read, so a throw from its constructor ends the command before any
    // decoding or search.
    std::optional<ImageOutput> output;
    if (!options.output.empty())
        output.emplace(options.output, Paths{pathOf(options.operands[0])});
    const Frame image = readImage(pathOf(options.operands[0]));
    // Asked only when refining, and before FindCorner is given the refine flag.
    if (options.refine)
        checkRefinable(image.grey, options.operands[0]);
    const CZamPointArray corners = FindCorner(image.grey, options.quality, options.minDistance,
                                              options.refine, options.maxCorners, nullptr);
    // The last check for a stop request comes after the search and before the picture is written
    // or anything printed.
    stopIfAsked();
    if (output)
        output->write(annotateCorners(image.picture, corners));
    // JSON goes before CSV, and both go before quiet: quiet drops only the plain summary line, not
    // a listing that was asked for.
    if (options.json)
        std::cout << cornersJson(options, image.grey, corners) << "\n";
    else if (options.csv)
        printCsv(corners);
    else if (!options.quiet)
        std::cout << corners.GetSize() << " corners in " << shownName(options.operands[0]) << "\n";
    return 0;
}

}  // namespace zamcv
