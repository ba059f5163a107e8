// StandardOutput: what a run writes to standard output (the tracks, the
// summaries), checked once it is all written.
#pragma once

#include <string>

namespace zamcv {

// Flushes what the run printed; throws UserError with the system's reason
// when standard output could not take it (a full disk, a closed descriptor).
void finishStandardOutput();

// Writes `text` to standard output in one piece, whole among the texts that
// other threads print: the summary of one input of many.
void printOutput(const std::string& text);

}  // namespace zamcv
