// ImageCodecs: the table of the image codecs' module, loaded once.
#include "codecs/ImageCodecs.h"

#include "detail/Module.h"

namespace zamcv {

const ImageCodecs& imageCodecs()
{
    // A load that fails throws, and is tried again on the next call.
    static const ImageCodecs* const codecs =
        moduleEntry<ImageCodecsEntry>(ZAMCV_IMAGE_CODECS_MODULE, "zamcv_image_codecs")();
    return *codecs;
}

}  // namespace zamcv
