// StandardOutput: what a run writes to standard output (the tracks, the
// summary), checked once it is all written.
#pragma once

namespace zamcv {

// Flushes what the run printed; throws UserError with the system's reason
// when standard output could not take it (a full disk, a closed descriptor).
void finishStandardOutput();

}  // namespace zamcv
