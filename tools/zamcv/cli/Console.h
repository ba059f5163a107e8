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
// language too; elsewhere standard output takes the UTF-8 bytes as they are,
// so that a file or pipe gets what a named file would, byte for byte.
void routeStandardOutput();

// Where the tool's own messages go: the original standard error.
std::FILE* messageStream();
bool messagesGoToTerminal();

// With quiet set, notes are not shown; errors and warnings always are.
void setQuiet(bool quiet);

// One line each, "zamcv: " first, control characters shown escaped.
void printError(const std::string& message);
void printWarning(const std::string& message);
void printNote(const std::string& message);

}  // namespace zamcv
