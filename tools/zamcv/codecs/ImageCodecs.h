// ImageCodecs: OpenCV's image codecs as zamcv calls them, through a table that
// the module zamcv-image-codecs hands out. That module links OpenCV's
// imgcodecs; zamcv does not, and loads it on the first call of imageCodecs(),
// so a run that never reads or writes an image never loads it.
//
//   std::vector<unsigned char> jpeg;
//   if (!imageCodecs().encode(".jpg", pixels, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85}))
//       ...
//
// imgcodecs' header is included for its flags and parameters (cv::IMREAD_*,
// cv::IMWRITE_*); a call of its functions other than through the table does
// not link.
#pragma once

#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace zamcv {

// Each entry is the OpenCV function named beside it.
struct ImageCodecs
{
    // cv::imdecode: the image that the bytes hold; empty when they hold none.
    cv::Mat (*decode)(cv::InputArray bytes, int flags);
    // cv::imencode: the image encoded by the type its extension (".png") names.
    bool (*encode)(const cv::String& extension, cv::InputArray image,
                   std::vector<unsigned char>& bytes, const std::vector<int>& parameters);
    // cv::haveImageReader: whether the file is of a type OpenCV reads, by its
    // first bytes; OpenCV opens it by this narrow name.
    bool (*canRead)(const cv::String& fileName);
    // cv::haveImageWriter: whether OpenCV writes the type the name's extension names.
    bool (*canWrite)(const cv::String& fileName);
};

// The module's entry point, zamcv_image_codecs: the table, with OpenCV's list
// of codecs built (which it does on first use).
using ImageCodecsEntry = const ImageCodecs*();

// The codecs, their module loaded on the first call. Throws UserError naming
// the module when it cannot be loaded. Called first on the main thread, before
// the run starts threads or holds much memory: on Debian, building the codec
// list registers GDAL's drivers, and GDAL ends the process when memory runs
// out on the way.
const ImageCodecs& imageCodecs();

}  // namespace zamcv
