// NoViewer: openViewer where zamcv is built without the preview window.
#include "commands/Viewer.h"

#include "detail/UserError.h"

namespace zamcv {

std::unique_ptr<FrameViewer> openViewer(const std::string&, double)
{
    throw UserError("--show", "this build of zamcv has no preview window");
}

}  // namespace zamcv
