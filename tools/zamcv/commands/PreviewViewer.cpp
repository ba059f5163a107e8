// PreviewViewer: openViewer with the preview window of the module
// zamcv-preview, loaded for --show only, which also ends its pauses on SIGINT
// and SIGTERM.
#include "commands/Viewer.h"

#include "cli/Signals.h"
#include "detail/Module.h"
#include "detail/UserError.h"

#include <PreviewWindow.h>

namespace zamcv {

namespace {

class PreviewViewer : public FrameViewer
{
public:
    explicit PreviewViewer(std::unique_ptr<preview::Window> window)
        : m_window(std::move(window))
    {
    }

    void show(const CZamImg8u& frame) override { m_window->show(cv::cvarrToMat(frame.iplImage())); }
    bool stopAsked() const override { return m_window->stopAsked(); }

private:
    std::unique_ptr<preview::Window> m_window;
};

// The module's entry point. Where the module comes in a package of its own,
// a module that cannot be loaded is reported with the package to install.
preview::OpenPreview* previewEntry()
{
#ifdef ZAMCV_PREVIEW_PACKAGE
    try {
        return moduleEntry<preview::OpenPreview>(ZAMCV_PREVIEW_MODULE, "zamcv_open_preview");
    } catch (const UserError& error) {
        throw UserError("--show", std::string("install the package " ZAMCV_PREVIEW_PACKAGE ": ") +
                                      error.what());
    }
#else
    return moduleEntry<preview::OpenPreview>(ZAMCV_PREVIEW_MODULE, "zamcv_open_preview");
#endif
}

}  // namespace

std::unique_ptr<FrameViewer> openViewer(const std::string& title, double framesPerSecond)
{
    preview::OpenPreview* const open = previewEntry();
    std::string refusal;
    std::unique_ptr<preview::Window> window(open(
        title, framesPerSecond, [] { return stopSignal() != 0; }, refusal));
    if (!window)
        throw UserError("--show", refusal);
    return std::make_unique<PreviewViewer>(std::move(window));
}

}  // namespace zamcv
