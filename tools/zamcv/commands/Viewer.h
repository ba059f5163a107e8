// Viewer: the --show window of zamcv track. Builds with the preview window
// define openViewer with it (PreviewViewer.cpp); the others refuse --show
// (NoViewer.cpp), so the option is the same everywhere.
#pragma once

#include "track/TrackLoop.h"

#include <memory>
#include <string>

namespace zamcv {

// Opens the window titled `title`, showing frames `framesPerSecond` apart (0:
// as they come). Throws UserError naming --show, before any work, where no
// window can be shown.
std::unique_ptr<FrameViewer> openViewer(const std::string& title, double framesPerSecond);

}  // namespace zamcv
