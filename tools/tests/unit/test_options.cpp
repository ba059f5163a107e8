// The option and command tables: every range parses as documented, help and
// the manual page explain every entry.
#include "cli/Help.h"
#include "cli/ManPage.h"
#include "cli/Parse.h"
#include "commands/Commands.h"
#include "detail/UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

namespace zamcv {
namespace {

// The arguments a rule's other side is written as: "--tracks -" is two.
std::vector<std::string> argsOf(const char* other)
{
    std::vector<std::string> args;
    std::istringstream words(other);
    // Splitting is by white space alone, with no quoting, so a rule's other side cannot hold an
    // argument with a space in it.
    for (std::string word; words >> word;)
        args.push_back(word);
    return args;
}

// The command's arguments for one option given `value` (none for a flag),
// with the operands and what its rules require beside it.
std::vector<std::string> argsFor(const CommandEntry& command, const OptionEntry& option,
                                 const std::string& value, bool withRequired = true)
{
    // The operands come first, so the option always lands at index minOperands. FlagsTakeNoValue
    // relies on that place to swap in other names.
    std::vector<std::string> args(command.minOperands, "operand");
    // The value is joined with "=", so one that starts with a minus, such as the probe -1, stays
    // in the option's own argument.
    args.push_back(option.names.front() + (value.empty() ? "" : "=" + value));
    // A requires rule adds its arguments whatever its own value is, even when it applies to
    // another value of the option. Conflict rules add nothing here; the caller appends their other
    // side.
    for (const OptionRule& rule : option.rules)
        if (rule.kind == requires && withRequired)
            for (const std::string& arg : argsOf(rule.other))
                args.push_back(arg);
    return args;
}

// With max_digits10 digits (17), neighbouring doubles get different texts, which the probes made
// with nextafter depend on. Whole numbers keep their plain form: 200 is written "200", so an int
// and a double of the same value read alike.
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
    // Used twice: as the option's argument, and as the text the parsed field must give back. It
    // therefore has to come from text() or timeText(), not be written by hand; "1.50" would not
    // match.
    std::string value;
    bool accepted;
};

// A number of seconds as a TIME gives it, to the microsecond.
std::string timeText(double seconds)
{
    char text[64];
    // Six decimals are always written, so 1.5 becomes "1.500000" and comparing two times as texts
    // compares them to the microsecond.
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// The option must have a range, which is dereferenced unchecked. The type of the field it is
// stored in picks the spacing of the probes: a microsecond, a whole number or the next double.
std::vector<Probe> probesOf(const OptionEntry& option)
{
    const Range& range = *option.range;
    // The field holds microseconds but the range is in seconds, so the probes are made in seconds.
    // With a low end of 0 that is excluded, "0.000001" must pass and "0.000000" must fail; with 0
    // included, "0.000000" passes and "-0.000001" fails.
    if (std::holds_alternative<std::int64_t Options::*>(option.target)) {
        const double step = 1e-6;  // a TIME's least step
        return {{timeText(range.lowIncluded ? range.low : range.low + step), true},
                {timeText(range.highIncluded ? range.high : range.high - step), true},
                {timeText(range.lowIncluded ? range.low - step : range.low), false},
                {timeText(range.highIncluded ? range.high + step : range.high), false},
                {"nan", false},
                {"inf", false}};
    }
    // Both ends of an int range are taken as included, and lowIncluded and highIncluded are not
    // looked at. A range of 1 to 200 is probed with 1, 200, 0 and 201.
    if (std::holds_alternative<int Options::*>(option.target))
        return {{text(range.low), true},
                {text(range.high), true},
                {text(range.low - 1), false},
                {text(range.high + 1), false}};
    const double inf = std::numeric_limits<double>::infinity();
    // The nearest double on either side of each end. A fixed step would miss a bound that is off
    // by less than the step, or vanish in rounding beside a large number.
    const double belowLow = std::nextafter(range.low, -inf);
    const double aboveLow = std::nextafter(range.low, inf);
    const double belowHigh = std::nextafter(range.high, -inf);
    const double aboveHigh = std::nextafter(range.high, inf);
    // NaN is probed as well as infinity because its comparisons are all false: a check that
    // refuses only value < low or value > high would let it through.
    return {{text(range.lowIncluded ? range.low : aboveLow), true},
            {text(range.highIncluded ? range.high : belowHigh), true},
            {text(range.lowIncluded ? belowLow : range.low), false},
            {text(range.highIncluded ? aboveHigh : range.high), false},
            {"nan", false},
            {"inf", false}};
}

// Calls visit once for each pair of a command and an option it takes, as told by the command's bit
// in the option's mask. An option shared by two commands is visited twice, since its parse may
// differ with the command.
template <class Visit>
void forEachUse(Visit visit)
{
    for (const OptionEntry& option : optionTable())
        for (const CommandEntry& command : commandTable())
            if (option.commands & command.bit)
                visit(command, option);
}

// Accepted probes are parsed and read back from the field, so a value that is clamped or rounded
// on the way fails too. Refused ones must raise a UserError that names the option.
TEST(OptionTable, EveryRangeAcceptsItsEndsAndRefusesJustOutside)
{
    forEachUse([](const CommandEntry& command, const OptionEntry& option) {
        if (!option.range)
            return;
        for (const Probe& probe : probesOf(option)) {
            SCOPED_TRACE(std::string(command.name) + " " + option.names.front() + " " + probe.value);
            const std::vector<std::string> args = argsFor(command, option, probe.value);
            if (probe.accepted) {
                const Options options = parseOptions(command, args);
                const std::string parsed = std::visit(
                    [&options](auto field) -> std::string {
                        // Back from microseconds to seconds, the unit of the probe: 1500000 in the
                        // field gives "1.500000".
                        if constexpr (std::is_same_v<decltype(field), std::int64_t Options::*>)
                            return timeText(static_cast<double>(options.*field) / 1e6);
                        if constexpr (std::is_same_v<decltype(field), int Options::*> ||
                                      std::is_same_v<decltype(field), double Options::*>)
                            return text(static_cast<double>(options.*field));
                        // Reached for fields that are not numbers. The text equals no probe, so a
                        // range set on such an option fails the comparison below.
                        return "not a number";
                    },
                    option.target);
                EXPECT_EQ(parsed, probe.value);
            } else {
                try {
                    parseOptions(command, args);
                    // Does not end the test, so the remaining probes still run after a value is
                    // wrongly accepted.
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

// A TIME as ffmpeg's -ss reads it, to the microsecond, and nothing that is
// not one: what it gives in microseconds, or -1 where it is refused.
TEST(OptionTable, TimesAreSecondsOrClockTimesAndNothingElse)
{
    // The clock forms add up by sixties: "1:02:03.5" is 3600 + 120 + 3.5 seconds. Minutes and
    // seconds stop at 59, hours do not. The last row times 3600 is 9223372036854777600, just above
    // the largest signed 64-bit number, 9223372036854775807; one hour less would still fit.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12.5", 12500000},
        {"0", 0},
        {"007", 7000000},
        {"1:02:03.5", 3723500000},
        {"01:30", 90000000},
        {"59:59.999", 3599999000},
        {"100:00:00", 360000000000},
        {"0.0000019", 1},  // digits past the microsecond are dropped, as ffmpeg drops them
        {"1000000000", 1000000000000000},
        {"nan", -1},
        {"inf", -1},
        {"-1", -1},
        {"+1", -1},
        {"1e400", -1},
        {"1e3", -1},
        {"0x10", -1},
        {"99:99", -1},
        {"1:60", -1},
        {"60:00", -1},
        {"1:2:3:4", -1},
        {"1:", -1},
        {":30", -1},
        {"1.", -1},
        {".5", -1},
        {"1.5.5", -1},
        {"1.5:30", -1},
        {" 1", -1},
        {"1 ", -1},
        {"1s", -1},
        {"1000000000.000001", -1},
        {"99999999999999999999999", -1},
        {"999999999999999999:00:00", -1},
        {"2562047788015216:00:00", -1},  // hours whose seconds overflow 64 bits
    };
    const CommandEntry& track = *findCommand("track");
    for (const char* name : {"--start", "--duration"})
        for (const auto& [value, microseconds] : cases) {
            SCOPED_TRACE(std::string(name) + " " + value);
            // The value is an argument of its own here, not joined with "=" as argsFor does, so
            // "-1" must be refused even where it could be taken for an option.
            const std::vector<std::string> args = {"in.mp4", name, value};
            // Zero is a valid start but not a valid duration, so the "0" row is expected to parse
            // for one option and to be refused for the other.
            if (microseconds < 0 || (microseconds == 0 && std::string(name) == "--duration")) {
                EXPECT_THROW(parseOptions(track, args), UserError);
                continue;
            }
            const Options options = parseOptions(track, args);
            EXPECT_EQ(std::string(name) == "--start" ? options.start : options.duration, microseconds);
        }
}

TEST(OptionTable, EveryChoiceIsAcceptedAndNothingElse)
{
    forEachUse([](const CommandEntry& command, const OptionEntry& option) {
        for (const char* choice : option.choices) {
            const Options options = parseOptions(command, argsFor(command, option, choice));
            // std::get throws if an option with choices is not stored in a string field, which
            // fails the test as well.
            EXPECT_EQ(options.*std::get<std::string Options::*>(option.target), choice);
        }
        if (!option.choices.empty()) {
            // No option may list TM_NONE among its choices, or this check would fail.
            EXPECT_THROW(parseOptions(command, argsFor(command, option, "TM_NONE")), UserError);
        }
    });
}

TEST(OptionTable, FlagsTakeNoValue)
{
    forEachUse([](const CommandEntry& command, const OptionEntry& option) {
        if (option.value)
            return;
        for (const char* name : option.names) {
            std::vector<std::string> args = argsFor(command, option, "");
            // Replaces the first name that argsFor wrote with the alias under test, leaving the
            // operands before it and any required arguments after it.
            args[command.minOperands] = name;
            const Options options = parseOptions(command, args);
            // Whichever alias was typed, the record of given options must hold the one name that
            // nameOf returns.
            EXPECT_EQ(options.given.back(), nameOf(option)) << name;
            args[command.minOperands] += "=1";
            EXPECT_THROW(parseOptions(command, args), UserError) << name;
        }
    });
}

// What an option's field holds after it was given bare.
std::string fieldText(const Options& options, Target target)
{
    // Unlike the range test, this gives a time as raw microseconds, not seconds. That is enough
    // for telling whether an option is off, where 0 reads "0" in any unit.
    return std::visit(
        [&options](auto field) -> std::string {
            using Field = std::decay_t<decltype(options.*field)>;
            // An optional flag has three states. "unset" is kept apart from "off" so that a
            // negation that never touched the field is noticed.
            if constexpr (std::is_same_v<Field, std::optional<bool>>)
                return options.*field ? (*(options.*field) ? "on" : "off") : "unset";
            else if constexpr (std::is_same_v<Field, bool>)
                return options.*field ? "on" : "off";
            else if constexpr (std::is_same_v<Field, std::string>)
                return options.*field;
            else
                return text(static_cast<double>(options.*field));
        },
        target);
}

// A value the option takes, or none for a flag.
std::string acceptedValue(const OptionEntry& option)
{
    if (!option.value)
        return "";
    if (!option.choices.empty())
        return option.choices.front();
    // With neither choices nor a range the option takes free text, and a file name stands in for
    // it.
    if (!option.range)
        return "out.png";
    const Range& range = *option.range;
    // An included high end is preferred, then an included low end. If both are excluded the middle
    // is taken: between 0 and 1 that is 0.5.
    const double value = range.highIncluded ? range.high : range.lowIncluded ? range.low
                                                                             : (range.low + range.high) / 2;
    return std::holds_alternative<std::int64_t Options::*>(option.target) ? timeText(value)
                                                                          : text(value);
}

// Finds the option that each negation names, checks that both write the same field and that the
// negation alone leaves it off, then gives both in either order and expects a refusal.
TEST(OptionTable, EachNegationTurnsItsOptionOffAndIsRefusedWithIt)
{
    forEachUse([](const CommandEntry& command, const OptionEntry& negation) {
        if (!negation.negates)
            return;
        SCOPED_TRACE(std::string(command.name) + " " + nameOf(negation));
        const OptionEntry* option = nullptr;
        for (const OptionEntry* each : optionsOf(command))
            if (nameOf(*each) == std::string(negation.negates))
                option = each;
        // Leaves the lambda, not the whole test: this pair is dropped before the null pointer is
        // used, and the other pairs are still checked.
        ASSERT_TRUE(option) << "negates no option of the command";
        EXPECT_EQ(option->target, negation.target);
        const Options off = parseOptions(command, argsFor(command, negation, ""));
        const std::string offText = fieldText(off, negation.target);
        // A flag turned off reads "off"; a numeric option is turned off by setting it to 0.
        EXPECT_TRUE(offText == "off" || offText == "0") << offText;
        for (const bool negationFirst : {false, true}) {
            std::vector<std::string> args = argsFor(command, *option, acceptedValue(*option));
            // At the front the negation stands before the operands too, so the refusal may not
            // depend on which of the two is parsed first.
            args.insert(negationFirst ? args.begin() : args.end(), nameOf(negation));
            try {
                parseOptions(command, args);
                ADD_FAILURE() << "accepted with " << option->names.front();
            } catch (const UserError& error) {
                // rfind with position 0 tests for a prefix. The message must begin with the
                // negated option's name in both orders, not with whichever came last.
                EXPECT_EQ(std::string(error.what()).rfind(nameOf(*option), 0), 0u) << error.what();
            }
        }
    });
}

// Every rule of the table both ways: refused, naming the option, where it is
// broken, and accepted where it holds.
TEST(OptionTable, EveryRuleRefusesInOneLineAndOnlyWhereItIsBroken)
{
    forEachUse([](const CommandEntry& command, const OptionEntry& option) {
        for (const OptionRule& rule : option.rules) {
            SCOPED_TRACE(std::string(command.name) + " " + nameOf(option) + " " +
                         (rule.kind == conflicts ? "conflicts with " : "requires ") + rule.other);
            // A rule with a value of its own holds for that value alone, so it is tested with it;
            // otherwise any accepted value will do.
            const std::string value = rule.value ? rule.value : acceptedValue(option);
            // For a conflict the required arguments are included, so that the conflict is the one
            // thing wrong once the other side is added. For a requirement they are left out, which
            // is itself the breach.
            std::vector<std::string> broken = argsFor(command, option, value, rule.kind == conflicts);
            if (rule.kind == conflicts) {
                // Parsed before the conflicting side is added, to show that the refusal below
                // comes from the addition.
                EXPECT_NO_THROW(parseOptions(command, broken));
                for (const std::string& arg : argsOf(rule.other))
                    broken.push_back(arg);
            } else {
                EXPECT_NO_THROW(parseOptions(command, argsFor(command, option, value)));
            }
            try {
                parseOptions(command, broken);
                ADD_FAILURE() << "accepted";
            } catch (const UserError& error) {
                const std::string message = error.what();
                // A rule tied to a value must be reported with it: the message starts "name value:
                // ", otherwise "name: ".
                const std::string named =
                    nameOf(option) + (rule.value ? std::string(" ") + rule.value : "");
                EXPECT_EQ(message.rfind(named + ": ", 0), 0u) << message;
                EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            }
        }
    });
}

TEST(OptionTable, NoNameMeansTwoOptionsOfOneCommand)
{
    for (const CommandEntry& command : commandTable()) {
        // A fresh set for each command, so two commands may use one name for different options. A
        // name repeated within a single option is caught too.
        std::set<std::string> names;
        for (const OptionEntry* option : optionsOf(command))
            for (const char* name : option->names)
                EXPECT_TRUE(names.insert(name).second) << command.name << " " << name;
    }
}

TEST(OptionTable, OptionsOfOtherCommandsAreUnknown)
{
    forEachUse([](const CommandEntry&, const OptionEntry& option) {
        for (const CommandEntry& other : commandTable()) {
            const std::vector<const OptionEntry*> own = optionsOf(other);
            // Compares first names, not addresses, because the table may hold separate entries of
            // the same name for different commands. Such a command does know the name and is
            // skipped.
            if (std::any_of(own.begin(), own.end(), [&option](const OptionEntry* each) {
                    return std::string(each->names.front()) == option.names.front();
                }))
                continue;
            // The arguments are built for the other command, with its own operand count, so too
            // few operands is not what gets them refused.
            EXPECT_THROW(parseOptions(other, argsFor(other, option, "1")), UserError)
                << other.name << " " << option.names.front();
        }
    });
}

TEST(OptionTable, OperandCountsAreChecked)
{
    for (const CommandEntry& command : commandTable()) {
        // With a minimum of 0 there is no smaller count to try, and minOperands - 1 would not be a
        // valid size.
        if (command.minOperands > 0) {
            EXPECT_THROW(
                parseOptions(command, std::vector<std::string>(command.minOperands - 1, "a")),
                UserError)
                << command.name;
        }
        // A maximum of 100 or more is treated as no limit worth probing.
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
    const std::string general = generalHelp(commandTable());
    // The section comes back as an optional result, empty for an unknown name, as the last check
    // of this test shows. A missing "commands" section would be dereferenced here.
    const std::string page = *manPageSection("commands", commandTable());
    for (const CommandEntry& command : commandTable()) {
        // The spaces around the name keep it from being found inside a longer one or in running
        // text.
        EXPECT_NE(general.find(std::string("  ") + command.name + " "), std::string::npos)
            << command.name;
        EXPECT_NE(page.find(std::string(".SS ") + command.name + "\n"), std::string::npos)
            << command.name;
        const std::string help = commandHelp(command);
        for (const OperandEntry& operand : command.operands)
            EXPECT_NE(help.find(std::string("\n") + operand.name + " "), std::string::npos)
                << command.name << " " << operand.name;
        for (const OptionEntry* option : optionsOf(command)) {
            const std::string term = termOf(*option);
            // A term too long for its column has its text on the lines below.
            EXPECT_TRUE(help.find("\n" + term + " ") != std::string::npos ||
                        help.find("\n" + term + "\n") != std::string::npos)
                << command.name << " " << term;
            // A negation is shown beside its option inside the same brackets, as in "[--x |
            // --no-x]", so it is searched for after a bar and other options after an opening
            // bracket.
            const std::string usage =
                (option->negates ? " | " : "[") + std::string(option->names.front());
            EXPECT_NE(help.find(usage), std::string::npos)
                << command.name << " usage lacks " << term;
            if (option->range) {
                EXPECT_NE(help.find(rangeText(*option)), std::string::npos) << term;
            }
        }
    }
    const std::string options = *manPageSection("options", commandTable());
    const std::string statuses = *manPageSection("exit-status", commandTable());
    for (const GeneralItem& item : generalItems())
        EXPECT_NE(general.find(item.term), std::string::npos) << item.term;
    for (const ExitStatus& status : exitStatuses()) {
        EXPECT_NE(general.find(std::string("  ") + status.codes + " "), std::string::npos);
        EXPECT_NE(statuses.find(status.codes), std::string::npos);
    }
    EXPECT_FALSE(manPageSection("nothing", commandTable()));
}

TEST(Help, NoLineIsWiderThanTheTerminal)
{
    std::vector<std::string> texts = {generalHelp(commandTable())};
    for (const CommandEntry& command : commandTable())
        texts.push_back(commandHelp(command));
    for (const std::string& help : texts) {
        std::istringstream lines(help);
        // size() counts bytes, so a character outside ASCII takes more than one of the 78.
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 78u) << line;
    }
}

}  // namespace
}  // namespace zamcv
