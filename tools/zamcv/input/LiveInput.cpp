// LiveInput: live inputs told from file names by their form alone, and opened
// with the stop request and the timeout their reader waits by.
#include "input/LiveInput.h"

#include "detail/Terminal.h"
#include "detail/UserError.h"
#include "input/PixelLimit.h"

#include <Url.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zamcv {

namespace {

// Goes by the form of the name alone: the device is not opened or looked up, so a camera that is
// missing still counts as one here and fails only when it is opened.
bool isCamera(const std::string& typed)
{
#ifdef _WIN32
    return typed.rfind("video=", 0) == 0 && typed.size() > 6;
#else
    const std::string prefix = "/dev/video";
    // The size test is needed because all_of is true for an empty range: "/dev/video" alone would
    // pass without it. "/dev/video0" passes, "/dev/video1a" does not.
    return typed.rfind(prefix, 0) == 0 && typed.size() > prefix.size() &&
           std::all_of(typed.begin() + prefix.size(), typed.end(),
                       [](unsigned char c) { return std::isdigit(c); });
#endif
}

// Standard input must be a pipe or a file that holds the video, not the
// terminal the user types at.
void checkStandardInput()
{
    if (platform::isTerminal(stdin))
        throw UserError("-", "standard input is a terminal; pipe a video into zamcv");
}

video::VideoReader openReader(const LiveInput& input, double timeoutSeconds, const StopToken& stop)
{
    // The callback holds its own copy of the token, so it stays valid after this function returns
    // and the `stop` reference is gone.
    const video::LiveSettings network{timeoutSeconds, [stop] { return stop.asked(); }};
    // Cameras and standard input share the stop callback but get 0 in place of the timeout, which
    // is meant for the network.
    const video::LiveSettings local{0, network.stopRequested};
    if (input.kind == LiveInput::network)
        return video::VideoReader::url(input.typed, network, maxPixelCount());
    if (input.kind == LiveInput::camera)
        return video::VideoReader::camera(input.typed, local, maxPixelCount());
    // Only the pipe kind gets this far. The terminal is refused before a reader is made on it.
    checkStandardInput();
    return video::VideoReader::standardInput(local, maxPixelCount());
}

}  // namespace

std::optional<LiveInput> liveInputOf(const std::string& typed)
{
    if (typed == "-")
        return LiveInput{LiveInput::pipe, typed, "standard input"};
    if (video::urlSchemeOf(typed))
        return LiveInput{LiveInput::network, typed, video::maskedUrl(typed)};
    if (isCamera(typed))
        return LiveInput{LiveInput::camera, typed, typed};
    return std::nullopt;
}

std::string shownInput(const std::string& typed)
{
    const std::optional<LiveInput> live = liveInputOf(typed);
    return live && live->kind == LiveInput::network ? live->name : typed;
}

video::VideoReader openLiveReader(const LiveInput& input, double timeoutSeconds,
                                  const StopToken& stop)
{
    try {
        return openReader(input, timeoutSeconds, stop);
    } catch (const video::PixelLimitError& error) {
        throw tooManyPixels(error.name(), cv::Size(error.width(), error.height()));
    } catch (const video::VideoError& error) {
        // A stop request can itself make the opening fail, so it is looked at first: the user's
        // own stop then ends as Interrupted and not as an input error.
        stop.throwIfAsked();
        throw UserError(error.what());
    }
}

}  // namespace zamcv
