// FrameSource: the size check that every source shares, and the picture of a
// frame made for drawing.
#include "input/FrameSource.h"

#include "detail/UserError.h"
#include "input/PixelLimit.h"

namespace zamcv {

std::optional<Frame> FrameSource::next()
{
    std::optional<Frame> frame = readFrame();
    if (!frame)
        return frame;
    const cv::Size size(frame->grey.roiWidth(), frame->grey.roiHeight());
    if (!m_size)
        m_size = size;
    else if (size != *m_size)
        throw UserError(lastFrameName(), "frame size " + sizeText(size) +
                                             " differs from the first frame's " +
                                             sizeText(*m_size));
    return frame;
}

CZamImg8u Frame::takePicture()
{
    if (!decoded)
        return std::move(picture);
    // Converted straight into the image that is drawn on.
    CZamImg8u colour(grey.roiWidth(), grey.roiHeight(), 3);
    cv::Mat pixels = cv::cvarrToMat(colour.writableIplImage());
    decoded->toBgr(pixels);
    decoded.reset();
    return colour;
}

}  // namespace zamcv
