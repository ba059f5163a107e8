// TrackRun: each setting from the options that give it.
#include "commands/TrackRun.h"

#include "cli/Signals.h"

namespace zamcv {

InputSettings inputSettingsOf(const Options& options)
{
    InputSettings settings;
    if (options.startNumber >= 0)
        settings.startNumber = options.startNumber;
    if (options.start >= 0)
        settings.range.start = options.start;
    if (options.duration >= 0)
        settings.range.duration = options.duration;
    if (options.maxFrames > 0)
        settings.range.frames = options.maxFrames;
    settings.timeoutSeconds = options.timeout;
    settings.autorotate = !options.noAutorotate;
    settings.stop = signalStop();
    return settings;
}

}  // namespace zamcv
