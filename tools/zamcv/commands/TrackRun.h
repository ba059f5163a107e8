// TrackRun: what the options of a zamcv track run mean for the layers that
// carry it out, resolved once after parsing.
#pragma once

#include "cli/Options.h"
#include "input/OpenInput.h"

namespace zamcv {

// The settings of zamcv track's options --start-number, the range and
// --timeout; the reading ends at the program's stop request.
InputSettings inputSettingsOf(const Options& options);

}  // namespace zamcv
