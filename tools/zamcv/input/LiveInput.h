// LiveInput: the inputs that have no known end, as typed on the command line
// (a video on standard input, a network URL, a camera), and their readers.
#pragma once

#include "detail/Stop.h"

#include <VideoReader.h>

#include <optional>
#include <string>

namespace zamcv {

struct LiveInput
{
    enum Kind
    {
        pipe,
        network,
        camera
    };
    Kind kind;
    std::string typed;  // as given: "-", "rtsp://cam/1", "/dev/video0"
    std::string name;   // for messages: "standard input", a URL with its password masked

    // Whether frames come at the source's own pace (a stream, a camera), so
    // that those tracking falls behind on are dropped by default.
    bool paced() const { return kind != pipe; }
};

// The live input `typed` names, or nothing for a file, folder or pattern: "-"
// is standard input, a URL starts with a scheme of video::urlSchemeOf as
// written, and a camera is /dev/videoN on Linux, video=NAME on Windows.
std::optional<LiveInput> liveInputOf(const std::string& typed);

// `typed` as it may be shown: a network URL with its password masked,
// anything else as it was typed.
std::string shownInput(const std::string& typed);

// Opens `input`, waiting at most `timeoutSeconds` for a network input to open
// and for each packet; a blocking read ends at a stop request (`stop`).
// Throws UserError when it cannot be opened, or Interrupted when the stop
// request ended the opening.
video::VideoReader openLiveReader(const LiveInput& input, double timeoutSeconds,
                                  const StopToken& stop);

}  // namespace zamcv
