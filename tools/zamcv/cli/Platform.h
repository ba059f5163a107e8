// Platform: the few operating-system calls that neither the C++ standard nor
// std::filesystem offers, each behind one small function so that the tool
// builds for both POSIX and Windows.
#pragma once

#include <cstdio>

namespace zamcv::platform {

// Sets an environment variable of this process unless it is set already.
void setEnvironmentDefault(const char* name, const char* value);

// Points the process's standard error at the null device, so that messages the
// libraries print themselves go nowhere, and returns a stream on the original
// standard error for the tool's own messages. Null when it cannot.
std::FILE* divertStandardError();

// Whether the stream writes to a terminal.
bool isTerminal(std::FILE* stream);

}  // namespace zamcv::platform
