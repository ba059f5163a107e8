// OutputNames: the output names of one input in a run over many, made from a
// template: out/{dir}/{stem}.csv for clips/a.mp4 is out/clips/a.csv.
//
//   {stem}   the input's file name without folder or extension ("a");
//   {dir}    the input's folder as given: relative stays relative, an
//            absolute one loses its root ("/data/v/a.mp4": data/v), a bare
//            name and a live input give ".";
//   {index}  the input's position from 0, zero-padded to the width of the
//            count (0000 to 1233 for 1234 inputs).
//
// A filled name stays inside the folder its template starts in (the part
// before the first field: out/ above), so that no input's name can send an
// output elsewhere through "..".
#pragma once

#include <cstddef>
#include <string>

namespace zamcv {

// Whether `name` holds a field, so that each input has a name of its own.
bool isTemplate(const std::string& name);

// `name` with its fields filled in for the input at `index` of `count`.
// Throws UserError, naming the input, for a {stem} that is empty, "." or ".."
// (from "...avi" or "http://h/file/...mkv"), and for a name that leaves its template's
// folder.
std::string filledName(const std::string& name, const std::string& input, std::size_t index,
                       std::size_t count);

}  // namespace zamcv
