// Signals: SIGINT and SIGTERM (on Windows also Ctrl+Break and the console
// closing) ask the run to stop at the next frame, so that temporary output is
// removed and nothing half-written is left.
#pragma once

#include "detail/Stop.h"

namespace zamcv {

// Also ignores SIGXFSZ, so that a file beyond the size limit fails to be
// written with a reason instead of ending the run.
void installStopHandlers();

// The signal that asked to stop, or 0.
int stopSignal();

// Throws Interrupted once a stop was asked for.
void stopIfAsked();

// A token that reads these requests, for the layers that are given one.
StopToken signalStop();

}  // namespace zamcv
