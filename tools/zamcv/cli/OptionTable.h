// OptionTable: every option of every zamcv command, and every command, as
// data. The parser, --help, the manual page and the tests all read these
// tables, so an option is added by adding its entry (and its field in
// Options):
//
//   {{"--window"}, "W", &Options::window, Range{1, 100}, {},
//    "half-size of the tracking window: ...", derivedDefault, trackCommand},
//
// parses "--window 7" and "--window=7" for zamcv track into Options::window,
// refuses 0 and 101 naming the range, and is explained as "--window W  half-size
// of the tracking window: ..., 1 to 100 (default 10)". The rules between
// options are the entry's too, checked by the parser for every entry given:
//
//   {{"--no-fb-check"}, nullptr, &Options::fbCheckPx, ..., trackCommand,
//    "--fb-check"},                                  // turns --fb-check off
//   {{"--tracks-format"}, ..., trackCommand, nullptr, nullptr,
//    {{requires, "--tracks -", printsTracks, "has no effect without ..."}}},
#pragma once

#include "cli/Options.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zamcv {

// The commands an option belongs to, as bits.
enum CommandBit : unsigned
{
    trackCommand = 1u << 0,
    cornersCommand = 1u << 1,
    matchCommand = 1u << 2,
    infoCommand = 1u << 3,
};

// The numbers an option accepts: from low to high, each end included or not.
// Every accepted number is finite.
struct Range
{
    double low;
    double high;
    bool lowIncluded = true;
    bool highIncluded = true;
};

// Where a parsed value goes: a flag sets a bool; the others take a value. An
// int64 field takes a TIME, seconds ("12.5") or [HH:]MM:SS[.mmm], kept in whole
// microseconds as ffmpeg keeps -ss and -t; its range is in seconds.
typedef std::variant<bool Options::*, std::optional<bool> Options::*, int Options::*,
                     double Options::*, std::string Options::*, std::int64_t Options::*>
    Target;

// An option's default as shown by --help: the field's initial value, none, or
// a text of its own.
extern const char* const derivedDefault;
extern const char* const noDefault;

enum RuleKind
{
    conflicts,  // refused when the other holds
    requires,   // refused unless the other holds
};

// What an option given asks of the rest of the command line.
struct OptionRule
{
    RuleKind kind;
    // The other side as arguments that make it hold: an option ("--sequential",
    // "--tracks -"), an output ("-o out.avi") or an operand ("in.mp4").
    const char* other;
    // Whether the other side holds; null: the option `other` was given.
    bool (*holds)(const Options& options) = nullptr;
    // The refusal after "NAME: "; null: "cannot be given with OTHER; choose
    // one" or "has no effect without OTHER".
    const char* message = nullptr;
    // The one value of the option that the rule is for ("-" of -o), which the
    // refusal names with it ("-o -: ..."); null: any value.
    const char* value = nullptr;
};

struct OptionEntry
{
    std::vector<const char*> names;  // "-q", "--quiet": each names the option
    const char* value;               // what the value is called ("N"); null for a flag
    Target target;
    std::optional<Range> range;        // of an int or double target
    std::vector<const char*> choices;  // of a text target that takes one of these names
    const char* help;                  // what it does, one sentence or more, unwrapped
    const char* shownDefault;          // derivedDefault, noDefault, or the text after "default: "
    unsigned commands;                 // CommandBits
    // The option this one turns off (--no-fb-check: "--fb-check"): the flag sets
    // the same field to off (false, 0), and the two are refused together.
    const char* negates = nullptr;
    // The value of the option given without one ("--show"); an option with it
    // takes its value only as "--name=VALUE", one of `choices`.
    const char* missingValue = nullptr;
    std::vector<OptionRule> rules = {};
};

// An argument that is not an option, for help.
struct OperandEntry
{
    const char* name;  // "IMAGE"
    const char* help;
};

// A command. Their table (commands/Commands.h) is defined beside the runners
// it names, above this layer, and handed to what reads it.
struct CommandEntry
{
    const char* name;
    CommandBit bit;
    int (*run)(const Options& options);  // returns the exit code; throws UserError
    const char* summary;                 // one line, for zamcv --help
    const char* usageOperands;           // "IMAGE", "[INPUT...]"
    std::vector<OperandEntry> operands;
    std::size_t minOperands;
    std::size_t maxOperands;
    const char* operandsWanted;  // "one IMAGE", for the error
    const char* description;     // paragraphs before the options, wrapped
    const char* epilogue;        // paragraphs after them, wrapped, or null
};

// An item of the general help and of the page's options: "--version   the versions ...".
struct GeneralItem
{
    const char* term;
    const char* help;
};

struct ExitStatus
{
    const char* codes;  // "130, 143"
    const char* meaning;
};

const std::vector<OptionEntry>& optionTable();
const std::vector<GeneralItem>& generalItems();
const std::vector<ExitStatus>& exitStatuses();

// OpenCV's names of the template matching methods, with their codes.
struct MatchMethod
{
    const char* name;
    int code;
};
const std::vector<MatchMethod>& matchMethods();

// The range as help gives it: "1 to 100", "0 < Q < 1", "one of A, B or C";
// empty for an option that has none.
std::string rangeText(const OptionEntry& option);
// The range as an error gives it: "[1, 100]", "(0, 1)".
std::string intervalText(const Range& range);
// The default as help gives it after the range: " (default 10)", or empty.
std::string defaultText(const OptionEntry& option);

// The name an option goes by: its last ("--quiet" of "-q, --quiet").
inline const char* nameOf(const OptionEntry& option)
{
    return option.names.back();
}
// The name of the option that sets `field`, for texts that name it.
const char* optionNameOf(Target field);

}  // namespace zamcv
