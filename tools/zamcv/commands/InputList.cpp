// InputList: a list file read line by line, and the test that tells a list
// of frames from a list of inputs.
#include "commands/InputList.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/InputFile.h"
#include "input/LiveInput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

std::vector<std::string> linesOf(std::istream& in)
{
    std::vector<std::string> inputs;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!isBlank(line) && line.front() != '#')
            inputs.push_back(line);
    }
    return inputs;
}

// An input that is tracked on its own, never as a frame of a sequence.
bool standsAlone(const std::string& input)
{
    std::error_code error;
    return liveInputOf(input) || fs::is_directory(pathOf(input), error) ||
           isVideoFile(pathOf(input));
}

}  // namespace

std::vector<std::string> inputsFrom(const std::string& file)
{
    std::vector<std::string> inputs;
    if (file == "-") {
        inputs = linesOf(std::cin);
    } else {
        std::error_code error;
        if (fs::is_directory(pathOf(file), error))
            throw UserError(file, "is a folder; name a file of inputs, one a line");
        std::ifstream in(pathOf(file), std::ios::binary);
        if (!in)
            throw UserError(file, "cannot be read: " + systemReason());
        inputs = linesOf(in);
        if (in.bad())
            throw UserError(file, "cannot be read: " + systemReason());
    }
    if (inputs.empty())
        throw UserError(file == "-" ? "standard input" : file,
                        "names no inputs (one a line; blank lines and # lines are skipped)");
    return inputs;
}

bool isImageSequence(const std::vector<std::string>& inputs)
{
    return inputs.size() > 1 && std::none_of(inputs.begin(), inputs.end(), standsAlone) &&
           std::any_of(inputs.begin(), inputs.end(),
                       [](const std::string& input) { return isImageFile(pathOf(input)); });
}

}  // namespace zamcv
