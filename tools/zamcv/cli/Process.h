// Process: the process around a run, as POSIX and Windows give it: its
// arguments, environment, standard descriptors, limits and console events.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zamcv::platform {

// The program's arguments after its name, as UTF-8 (on Windows, taken from
// the UTF-16 command line rather than from argv's ANSI code page).
std::vector<std::string> arguments(int argc, char** argv);

// Sets an environment variable of this process unless it is set already.
void setEnvironmentDefault(const char* name, const char* value);

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the
// null device for reading only: a later open cannot take its number, reads
// see the end, and writes fail as they would on the closed descriptor.
void openClosedStandardDescriptors();

// Points the process's standard error at the null device, so that messages the
// libraries print themselves go nowhere, and returns a stream on the original
// standard error for the tool's own messages. Null when it cannot.
std::FILE* divertStandardError();

// Whether the process's address space is limited (ulimit -v): threads' stacks
// then compete with the images for it.
bool addressSpaceLimited();

// Calls `stop` when the console asks the process to end otherwise than by
// Ctrl-C (Ctrl+Break, the console closed, logoff, shutdown); for the console
// closing it then waits, so the run can roll back before the process ends.
// Nothing where there is no such console.
void onConsoleStop(void (*stop)());

}  // namespace zamcv::platform
