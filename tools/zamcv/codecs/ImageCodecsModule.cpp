// zamcv-image-codecs: the module that links OpenCV's imgcodecs, so that zamcv
// itself does not. Its entry point hands out OpenCV's functions as the table
// of codecs/ImageCodecs.h.
#include "codecs/ImageCodecs.h"
#include "detail/ModuleEntry.h"

#include <type_traits>

ZAMCV_MODULE_ENTRY const zamcv::ImageCodecs* zamcv_image_codecs()
{
    // OpenCV builds its list of codecs on first use: here, on the thread that
    // loads the module, before the table is shared.
    cv::haveImageWriter("any.png");
    static const zamcv::ImageCodecs codecs{cv::imdecode, cv::imencode, cv::haveImageReader,
                                           cv::haveImageWriter};
    return &codecs;
}

static_assert(std::is_same_v<decltype(zamcv_image_codecs), zamcv::ImageCodecsEntry>,
              "the entry point has the type that zamcv calls it by");
