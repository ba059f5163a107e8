// BuiltInScene: the frames of the built-in sequence of zamcv track, a
// textured scene rendered under SceneMotion.
#pragma once

#include "input/FrameSource.h"

#include <memory>

namespace zamcv {

std::unique_ptr<FrameSource> openBuiltInScene();

}  // namespace zamcv
