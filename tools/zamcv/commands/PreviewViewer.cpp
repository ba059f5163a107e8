// PreviewViewer: openViewer with the preview window of zamcv_preview, which
// also ends its pauses on SIGINT and SIGTERM.
#include "commands/Viewer.h"

#include "cli/Signals.h"
#include "cli/UserError.h"

#include <Preview.h>

namespace zamcv {

namespace {

class PreviewViewer : public FrameViewer
{
public:
    PreviewViewer(const std::string& title, double framesPerSecond)
        : m_preview(title, framesPerSecond, [] { return stopSignal() != 0; })
    {
    }

    void show(const CZamImg8u& frame) override { m_preview.show(cv::cvarrToMat(frame.iplImage())); }
    bool stopAsked() const override { return m_preview.stopAsked(); }

private:
    preview::Preview m_preview;
};

}  // namespace

std::unique_ptr<FrameViewer> openViewer(const std::string& title, double framesPerSecond)
{
    try {
        return std::make_unique<PreviewViewer>(title, framesPerSecond);
    } catch (const preview::PreviewUnavailable& unavailable) {
        throw UserError("--show", unavailable.what());
    }
}

}  // namespace zamcv
