// zamcv-preview: the module that links highgui and its toolkit, so that zamcv
// itself does not; zamcv loads it for --show only. Its entry point opens a
// Preview.
#include "Preview.h"

#include "detail/ModuleEntry.h"

#include <type_traits>

ZAMCV_MODULE_ENTRY zamcv::preview::Window* zamcv_open_preview(const std::string& title,
                                                              double framesPerSecond,
                                                              std::function<bool()> interrupted,
                                                              std::string& refusal)
{
    try {
        return new zamcv::preview::Preview(title, framesPerSecond, std::move(interrupted));
    } catch (const zamcv::preview::PreviewUnavailable& unavailable) {
        refusal = unavailable.what();
        return nullptr;
    }
}

static_assert(std::is_same_v<decltype(zamcv_open_preview), zamcv::preview::OpenPreview>,
              "the entry point has the type that zamcv calls it by");
