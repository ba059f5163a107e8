// InputList: the inputs of zamcv track, those given on the command line and
// those of --inputs-from, and whether they make one sequence of images.
#pragma once

#include "cli/Options.h"

#include <string>
#include <vector>

namespace zamcv {

// The lines of --inputs-from FILE ("-": standard input), each one input;
// blank lines and those starting with # are left out, as is a line's \r
// before its end. Throws UserError when the file cannot be read or names none.
std::vector<std::string> inputsFrom(const std::string& file);

// Whether the inputs of the command line are the frames of one sequence: two
// or more, an image among them and no video file, folder or live input.
bool isImageSequence(const std::vector<std::string>& inputs);

}  // namespace zamcv
