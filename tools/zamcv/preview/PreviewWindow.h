// PreviewWindow: the preview window as a program that loads the module
// zamcv-preview holds it, and the module's entry point, which opens one. The
// program sees no more of the preview than this (detail/Module.h):
//
//   auto* open = moduleEntry<zamcv::preview::OpenPreview>("zamcv-preview.so",
//                                                         "zamcv_open_preview");
//   std::string refusal;
//   std::unique_ptr<zamcv::preview::Window> window(open(title, 25, interrupted, refusal));
//   if (!window)
//       ...refusal says why no window can be shown...
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <string>

namespace zamcv::preview {

// What Preview does (Preview.h), behind the module's boundary.
class Window
{
public:
    virtual ~Window() = default;
    virtual void show(const cv::Mat& frame) = 0;
    virtual bool stopAsked() const = 0;
};

// zamcv_open_preview: a new Preview made with these arguments, or null, with
// the one line why in `refusal`, when no window can be shown
// (PreviewUnavailable). The caller owns the window.
using OpenPreview = Window*(const std::string& title, double framesPerSecond,
                            std::function<bool()> interrupted, std::string& refusal);

}  // namespace zamcv::preview
