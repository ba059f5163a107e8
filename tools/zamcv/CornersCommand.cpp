// CornersCommand: zamcv corners, the corners of one image marked with crosses.
#include "Commands.h"

#include "Annotate.h"
#include "Frames.h"
#include "Output.h"

#include <iostream>

namespace zamcv {

int runCorners(const CornersOptions& options)
{
    const CZamImg8u image = readGreyImage(options.image);
    const CZamPointArray corners =
        FindCorner(image, defaultQuality, defaultMinDistance, options.refine, options.maxCorners, nullptr);
    std::cout << corners.GetSize() << " corners in " << options.image << "\n";
    if (!options.output.empty())
        writeImage(options.output, annotate(image, corners, CZamPointArray()), {options.image});
    return 0;
}

}  // namespace zamcv
