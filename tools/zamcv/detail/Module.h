// Module: the parts of zamcv that only some runs need, each a library of its
// own that the program loads when a run first needs it rather than at
// start-up: the image codecs (OpenCV's imgcodecs, which on Debian brings GDAL
// and a hundred more libraries with it) and the preview window (highgui and
// its toolkit). A run that reads and writes only video loads neither.
//
// A module is loaded by its full path, in the module folder found from the
// running program's own file as the tool is installed (and as the build tree
// mirrors it), never by a bare name that a search order could redirect. Its
// one exported function, its entry point, is declared with
// ZAMCV_MODULE_ENTRY (detail/ModuleEntry.h):
//
//   using ImageCodecsEntry = const ImageCodecs*();
//   ImageCodecsEntry* entry = moduleEntry<ImageCodecsEntry>("zamcv-image-codecs.so",
//                                                           "zamcv_image_codecs");
//   const ImageCodecs* codecs = entry();
//
// A module stays loaded to the process's end.
#pragma once

#include <string>

namespace zamcv {

// Any function, as the system hands it out before it is given its type.
using ModuleFunction = void (*)();

// The function `entry` of the module file `file` (a file name), loading the
// module unless it is loaded already. Throws UserError naming the module's
// path and the system's reason when it cannot be loaded or has no `entry`.
ModuleFunction moduleFunction(const std::string& file, const char* entry);

// moduleFunction with the entry point's type, `Function` (a function type).
template <typename Function>
Function* moduleEntry(const std::string& file, const char* entry)
{
    return reinterpret_cast<Function*>(moduleFunction(file, entry));
}

}  // namespace zamcv
