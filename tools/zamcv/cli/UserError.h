// UserError: a fault in what the user gave (an input, an output, an option
// value), reported as one line on standard error with exit code 2.
#pragma once

#include <stdexcept>
#include <string>

namespace zamcv {

class UserError : public std::runtime_error
{
public:
    // `subject` names the input or option at fault, `problem` says what is wrong.
    UserError(const std::string& subject, const std::string& problem)
        : std::runtime_error(subject + ": " + problem)
    {
    }
    // A message already formed by another UserError, passed on.
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zamcv
