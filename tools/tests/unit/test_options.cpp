// The option and command tables: every range parses as documented, help and
// the manual page explain every entry.
#include "cli/Help.h"
#include "cli/ManPage.h"
#include "cli/Parse.h"
#include "cli/UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

namespace zamcv {
namespace {

// What an option needs beside it to have an effect, which zamcv track checks.
std::vector<std::string> companionsOf(const CommandSpec& command, const OptionSpec& option)
{
    const std::string name = option.names.front();
    if (command.bit != trackCommand)
        return {};
    if (name == "--fps" || name == "--trail")
        return {"-o", "out.avi"};
    if (name == "--tracks-format")
        return {"--tracks", "-"};
    return {};
}

// The command's arguments for one option given `value`, with the operands and
// the other options it needs.
std::vector<std::string> argsFor(const CommandSpec& command, const OptionSpec& option,
                                 const std::string& value)
{
    std::vector<std::string> args(command.minOperands, "operand");
    args.push_back(option.names.front() + std::string("=") + value);
    const std::vector<std::string> companions = companionsOf(command, option);
    args.insert(args.end(), companions.begin(), companions.end());
    return args;
}

std::string text(double number)
{
    std::ostringstream out;
    out.precision(std::numeric_limits<double>::max_digits10);
    out << number;
    return out.str();
}

// The numbers just inside and just outside each end of a range, as an int or a
// double option reads them.
struct Probe
{
    std::string value;
    bool accepted;
};

std::vector<Probe> probesOf(const OptionSpec& option)
{
    const Range& range = *option.range;
    if (std::holds_alternative<int Options::*>(option.target))
        return {{text(range.low), true},
                {text(range.high), true},
                {text(range.low - 1), false},
                {text(range.high + 1), false}};
    const double inf = std::numeric_limits<double>::infinity();
    const double belowLow = std::nextafter(range.low, -inf);
    const double aboveLow = std::nextafter(range.low, inf);
    const double belowHigh = std::nextafter(range.high, -inf);
    const double aboveHigh = std::nextafter(range.high, inf);
    return {{text(range.lowIncluded ? range.low : aboveLow), true},
            {text(range.highIncluded ? range.high : belowHigh), true},
            {text(range.lowIncluded ? belowLow : range.low), false},
            {text(range.highIncluded ? aboveHigh : range.high), false},
            {"nan", false},
            {"inf", false}};
}

template <class Visit>
void forEachUse(Visit visit)
{
    for (const OptionSpec& option : optionTable())
        for (const CommandSpec& command : commandTable())
            if (option.commands & command.bit)
                visit(command, option);
}

TEST(OptionTable, EveryRangeAcceptsItsEndsAndRefusesJustOutside)
{
    forEachUse([](const CommandSpec& command, const OptionSpec& option) {
        if (!option.range)
            return;
        for (const Probe& probe : probesOf(option)) {
            SCOPED_TRACE(std::string(command.name) + " " + option.names.front() + " " + probe.value);
            const std::vector<std::string> args = argsFor(command, option, probe.value);
            if (probe.accepted) {
                const Options options = parseOptions(command, args);
                const double parsed = std::visit(
                    [&options](auto field) -> double {
                        if constexpr (std::is_same_v<decltype(field), int Options::*> ||
                                      std::is_same_v<decltype(field), double Options::*>)
                            return static_cast<double>(options.*field);
                        return std::nan("");
                    },
                    option.target);
                EXPECT_EQ(text(parsed), probe.value);
            } else {
                try {
                    parseOptions(command, args);
                    ADD_FAILURE() << "accepted";
                } catch (const UserError& error) {
                    EXPECT_NE(std::string(error.what()).find(option.names.front()),
                              std::string::npos)
                        << error.what();
                }
            }
        }
    });
}

TEST(OptionTable, EveryChoiceIsAcceptedAndNothingElse)
{
    forEachUse([](const CommandSpec& command, const OptionSpec& option) {
        for (const char* choice : option.choices) {
            const Options options = parseOptions(command, argsFor(command, option, choice));
            EXPECT_EQ(options.*std::get<std::string Options::*>(option.target), choice);
        }
        if (!option.choices.empty()) {
            EXPECT_THROW(parseOptions(command, argsFor(command, option, "TM_NONE")), UserError);
        }
    });
}

TEST(OptionTable, FlagsTakeNoValue)
{
    forEachUse([](const CommandSpec& command, const OptionSpec& option) {
        if (option.value)
            return;
        for (const char* name : option.names) {
            std::vector<std::string> args(command.minOperands, "operand");
            args.push_back(name);
            const Options options = parseOptions(command, args);
            EXPECT_TRUE(options.*std::get<bool Options::*>(option.target)) << name;
            args.back() += "=1";
            EXPECT_THROW(parseOptions(command, args), UserError) << name;
        }
    });
}

TEST(OptionTable, NoNameMeansTwoOptionsOfOneCommand)
{
    for (const CommandSpec& command : commandTable()) {
        std::set<std::string> names;
        for (const OptionSpec* option : optionsOf(command))
            for (const char* name : option->names)
                EXPECT_TRUE(names.insert(name).second) << command.name << " " << name;
    }
}

TEST(OptionTable, OptionsOfOtherCommandsAreUnknown)
{
    forEachUse([](const CommandSpec&, const OptionSpec& option) {
        for (const CommandSpec& other : commandTable()) {
            const std::vector<const OptionSpec*> own = optionsOf(other);
            if (std::any_of(own.begin(), own.end(), [&option](const OptionSpec* each) {
                    return std::string(each->names.front()) == option.names.front();
                }))
                continue;
            EXPECT_THROW(parseOptions(other, argsFor(other, option, "1")), UserError)
                << other.name << " " << option.names.front();
        }
    });
}

TEST(OptionTable, OperandCountsAreChecked)
{
    for (const CommandSpec& command : commandTable()) {
        if (command.minOperands > 0) {
            EXPECT_THROW(
                parseOptions(command, std::vector<std::string>(command.minOperands - 1, "a")),
                UserError)
                << command.name;
        }
        if (command.maxOperands < 100) {
            EXPECT_THROW(
                parseOptions(command, std::vector<std::string>(command.maxOperands + 1, "a")),
                UserError)
                << command.name;
        }
    }
}

TEST(Help, EveryEntryIsInItsCommandsHelpAndOnThePage)
{
    const std::string general = generalHelp();
    const std::string page = *manPagePart("commands");
    for (const CommandSpec& command : commandTable()) {
        EXPECT_NE(general.find(std::string("  ") + command.name + " "), std::string::npos)
            << command.name;
        EXPECT_NE(page.find(std::string(".SS ") + command.name + "\n"), std::string::npos)
            << command.name;
        const std::string help = commandHelp(command);
        for (const OperandSpec& operand : command.operands)
            EXPECT_NE(help.find(std::string("\n") + operand.name + " "), std::string::npos)
                << command.name << " " << operand.name;
        for (const OptionSpec* option : optionsOf(command)) {
            const std::string term = termOf(*option);
            // A term too long for its column has its text on the lines below.
            EXPECT_TRUE(help.find("\n" + term + " ") != std::string::npos ||
                        help.find("\n" + term + "\n") != std::string::npos)
                << command.name << " " << term;
            EXPECT_NE(help.find("[" + std::string(option->names.front())), std::string::npos)
                << command.name << " usage lacks " << term;
            if (option->range) {
                EXPECT_NE(help.find(rangeText(*option)), std::string::npos) << term;
            }
        }
    }
    const std::string options = *manPagePart("options");
    const std::string statuses = *manPagePart("exit-status");
    for (const GeneralItem& item : generalItems())
        EXPECT_NE(general.find(item.term), std::string::npos) << item.term;
    for (const ExitStatus& status : exitStatuses()) {
        EXPECT_NE(general.find(std::string("  ") + status.codes + " "), std::string::npos);
        EXPECT_NE(statuses.find(status.codes), std::string::npos);
    }
    EXPECT_FALSE(manPagePart("nothing"));
}

TEST(Help, NoLineIsWiderThanTheTerminal)
{
    std::vector<std::string> texts = {generalHelp()};
    for (const CommandSpec& command : commandTable())
        texts.push_back(commandHelp(command));
    for (const std::string& help : texts) {
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 78u) << line;
    }
}

}  // namespace
}  // namespace zamcv
