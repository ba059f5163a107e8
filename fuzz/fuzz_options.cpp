// fuzz_options: argument vectors (the input split at NUL bytes) read as
// zamcv's main reads them (readCommandLine), without running the command. A
// vector is either refused with a UserError or parsed into Options whose
// every value the table allows.
#include "cli/Help.h"
#include "commands/CommandLine.h"
#include "detail/UserError.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_options: %s\n", what);
        std::abort();
    }
}

bool inRange(double value, const zamcv::Range& range)
{
    return (range.lowIncluded ? value >= range.low : value > range.low) &&
           (range.highIncluded ? value <= range.high : value < range.high);
}

// A value that differs from its default came from the command line, so the
// option's range or choices must allow it, or it is the off that a negation
// sets (0) or the value of the option given bare.
void checkValue(const zamcv::OptionEntry&, bool, bool, bool) {}
void checkValue(const zamcv::OptionEntry&, std::optional<bool>, std::optional<bool>, bool) {}

void checkValue(const zamcv::OptionEntry& option, int value, int initial, bool negated)
{
    if (value != initial && !(negated && value == 0) && option.range)
        require(inRange(value, *option.range), "an integer out of its range");
}

void checkValue(const zamcv::OptionEntry& option, double value, double initial, bool negated)
{
    if (value != initial && !(negated && value == 0) && option.range)
        require(inRange(value, *option.range), "a number out of its range");
}

// A TIME, in microseconds; its range is in seconds.
void checkValue(const zamcv::OptionEntry& option, std::int64_t value, std::int64_t initial,
                bool)
{
    if (value != initial && option.range)
        require(inRange(static_cast<double>(value) / 1e6, *option.range), "a time out of its range");
}

void checkValue(const zamcv::OptionEntry& option, const std::string& value,
                const std::string& initial, bool)
{
    if (option.missingValue && value == option.missingValue)
        return;
    if (value != initial && !option.choices.empty())
        require(std::find(option.choices.begin(), option.choices.end(), value) !=
                    option.choices.end(),
                "a text that is none of its choices");
}

// Whether the command has a negation of `option`.
bool isNegated(const zamcv::CommandEntry& command, const zamcv::OptionEntry& option)
{
    return std::any_of(zamcv::optionTable().begin(), zamcv::optionTable().end(),
                       [&](const zamcv::OptionEntry& each) {
                           return (each.commands & command.bit) && each.negates &&
                                  std::string(each.negates) == zamcv::nameOf(option);
                       });
}

void checkParsed(const zamcv::CommandEntry& command, const zamcv::Options& options)
{
    const zamcv::Options defaults;
    for (const zamcv::OptionEntry& option : zamcv::optionTable())
        if ((option.commands & command.bit) && !option.negates) {
            const bool negated = isNegated(command, option);
            std::visit(
                [&](auto field) { checkValue(option, options.*field, defaults.*field, negated); },
                option.target);
        }
    require(options.operands.size() >= command.minOperands &&
                options.operands.size() <= command.maxOperands,
            "an operand count the command does not take");
}

void dispatch(const std::vector<std::string>& args)
{
    try {
        const zamcv::Request request = zamcv::readCommandLine(args);
        if (request.kind == zamcv::Request::showCommandHelp)
            require(!zamcv::commandHelp(*request.command).empty(), "no command help");
        if (request.kind == zamcv::Request::runCommand)
            checkParsed(*request.command, request.options);
    } catch (const zamcv::UserError& error) {
        require(*error.what() != '\0', "an empty message");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    dispatch(args);
    return 0;
}
