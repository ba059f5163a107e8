// Console: the tool's own messages on standard error, kept apart from what
// OpenCV, FFmpeg and the image codecs would print there, so that a failure is
// one line however the libraries react to bad input.
#pragma once

#include <cstdio>
#include <string>

namespace zamcv {

// Opens the standard descriptors that are closed, silences the libraries'
// logging and diverts their direct writes to standard error. Call first in
// main, before OpenCV or FFmpeg is used.
void silenceLibraries();

// Makes what std::cout is given show on a Windows console, names in any
// language too; elsewhere standard output takes the UTF-8 bytes as they are.
void routeStandardOutput();

// A name as text on standard output shows it: quoted and escaped as in the
// message lines, so that no control character in a file name reaches the
// terminal, and a newline in one leaves the layout whole.
std::string shownName(const std::string& name);

// Where the tool's own messages go: the original standard error.
std::FILE* messageStream();
bool messagesGoToTerminal();

// Flushes what the run printed; throws UserError with the system's reason
// when standard output could not take it (a full disk, a closed descriptor).
void finishStandardOutput();

// With quiet set, notes are not shown; errors and warnings always are.
void setQuiet(bool quiet);

// One line each, "zamcv: " first, control characters shown escaped.
void printError(const std::string& message);
void printWarning(const std::string& message);
void printNote(const std::string& message);

}  // namespace zamcv
