// Terminal: what a stream writes to (a terminal, a Windows console) and how
// text reaches it there.
#pragma once

#include <cstdio>
#include <string>

namespace zamcv::platform {

// The descriptor a stream writes to.
int descriptorOf(std::FILE* stream);

// Makes the stream write its bytes as they are: on Windows the C runtime's
// text mode would write each "\n" as "\r\n".
void setBinaryMode(std::FILE* stream);

// Whether the stream writes to a terminal.
bool isTerminal(std::FILE* stream);

// Writes UTF-8 text to the stream so that a console shows it: on a Windows
// console as UTF-16, elsewhere as the bytes themselves. False on failure.
bool writeText(std::FILE* stream, const std::string& utf8);

// Whether the stream is a Windows console, which takes text through
// writeText only.
bool isConsole(std::FILE* stream);

// Turns on the terminal's escape sequences for the stream where the system
// needs that (a Windows console); whether it takes them.
bool enableEscapeSequences(std::FILE* stream);

}  // namespace zamcv::platform
