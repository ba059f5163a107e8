// UserError: a fault in what the user gave (an input, an output, an option
// value), reported as one line on standard error with exit code 2.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zamcv {

inline bool hasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A name as messages give it: in double quotes when it holds a control
// character (such as a newline), which the message line then shows escaped.
inline std::string quotedName(const std::string& name)
{
    return hasControlCharacter(name) ? '"' + name + '"' : name;
}

// The text with each control character written as an escape (\n, \t, \x1b,
// and \\ for a backslash beside them), so that a message stays one line.
inline std::string escapeControls(const std::string& text)
{
    if (!hasControlCharacter(text))
        return text;
    std::string escaped;
    for (const unsigned char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            escaped += hex;
        } else
            escaped += static_cast<char>(c);
    }
    return escaped;
}

// A name as text on standard output shows it: quoted and escaped as in the
// message lines, so that no control character in a file name reaches the
// terminal, and a newline in one leaves the layout whole.
inline std::string shownName(const std::string& name)
{
    return escapeControls(quotedName(name));
}

// Why the last system call failed, for a message: "No space left on device".
inline std::string systemReason()
{
    return errno ? std::strerror(errno) : "the write failed";
}

class UserError : public std::runtime_error
{
public:
    // `subject` names the input or option at fault, `problem` says what is wrong.
    UserError(const std::string& subject, const std::string& problem)
        : std::runtime_error(quotedName(subject) + ": " + problem)
    {
    }
    // A message already formed by another UserError, passed on.
    explicit UserError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

}  // namespace zamcv
