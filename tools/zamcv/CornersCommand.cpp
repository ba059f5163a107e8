// CornersCommand: zamcv corners, the corners of one image marked with crosses.
#include "Commands.h"

#include "Annotate.h"
#include "Frames.h"
#include "Output.h"
#include "Signals.h"

#include <iostream>
#include <optional>

namespace zamcv {

int runCorners(const CornersOptions& options)
{
    // Stays empty when no output path was given, and then no annotated picture is built either.
    std::optional<ImageOutput> output;
    if (!options.output.empty())
        output.emplace(options.output, Paths{options.image});
    const CZamImg8u image = readGreyImage(options.image);
    // The check runs before detection, and only when refinement is requested.
    if (options.refine)
        checkRefinable(image, options.image);
    const CZamPointArray corners =
        FindCorner(image, defaultQuality, defaultMinDistance, options.refine, options.maxCorners, nullptr);
    stopIfAsked();
    // Corners are passed as tracked points and the lost list is empty, so the picture gets green
    // crosses and no circles.
    if (output)
        output->write(annotate(image, corners, CZamPointArray()));
    if (!options.quiet)
        std::cout << corners.GetSize() << " corners in " << options.image << "\n";
    return 0;
}

}  // namespace zamcv
