// Parse: one pass over the arguments, each option looked up among the
// command's entries and its value checked against the entry's range; then the
// rules of every entry given.
#include "cli/Parse.h"

#include "detail/UserError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zamcv {

namespace {

// "-" alone and negative numbers are values, not options.
bool looksLikeOption(const std::string& arg)
{
    // A "-" followed by a digit or a point starts a number, so "-5" and "-.5" are values while
    // "-x" and "--" are options. The cast is needed because std::isdigit is undefined for a
    // negative char.
    return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])) &&
           arg[1] != '.';
}

// Refuses an empty value and one that is the next option, as in "-o --refine".
const std::string& checkedValue(const std::string& name, const std::string& value)
{
    if (value.empty())
        throw UserError(name, "needs a value, not an empty one");
    if (looksLikeOption(value))
        throw UserError(name, "needs a value, not the option " + value + " (write ./" + value +
                                  " for a file of that name)");
    // The result refers to the caller's string, so a caller passing a temporary must copy it
    // within the same statement, as parseOptions does by assigning it to `value`.
    return value;
}

std::string unknownOptionHint(const std::string& arg)
{
    // With an error code, a failed lookup counts as no such file instead of throwing a filesystem
    // error in place of the refusal.
    std::error_code error;
    if (std::filesystem::exists(arg, error))
        return "unknown option; to name the file, put -- before it";
    return "unknown option (see --help)";
}

// from_chars ignores the locale and takes neither a leading space nor a "+". Comparing `stop` with
// `end` refuses a partly read text: "12.5" read as an integer stops at the point. A double may
// still come out as "inf" or "nan", which inRange refuses.
template <class Number>
Number parseNumber(const std::string& name, const std::string& text)
{
    Number number{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end)
        throw UserError(name, "'" + text + "' is not a number");
    return number;
}

// Whole seconds and microseconds of a TIME, or nothing when `text` is not
// one: digits only, no sign, exponent or space; minutes and seconds after a
// colon below 60; digits past the microseconds dropped, as ffmpeg drops them.
// Seconds beyond 64 bits saturate, for the range check to refuse.
struct TimeValue
{
    std::uint64_t seconds = 0;
    std::int64_t microseconds = 0;
};

// On overflow from_chars still moves past every digit, so `stop != end` catches trailing
// characters even then. It leaves `value` untouched in that case, hence the explicit maximum.
std::optional<std::uint64_t> digitsOf(const std::string& field)
{
    std::uint64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || stop != end ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    return error == std::errc() ? value : UINT64_MAX;
}

// "1:02:03.5" splits into "1", "02" and "03", giving 3600 + 120 + 3 = 3723 seconds, and the
// fraction "5" gives 500000 microseconds.
std::optional<TimeValue> parseTime(const std::string& text)
{
    const std::size_t point = text.find('.');
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t colon = text.find(':', from);
        fields.push_back(text.substr(from, std::min(colon, point) - from));
        // A colon after the point does not split: it stays in the fraction, where digitsOf refuses
        // it. With neither colon nor point both positions are npos, and the whole text is one
        // field.
        if (colon == std::string::npos || colon > point)
            break;
        from = colon + 1;
    }
    if (fields.size() > 3)
        return std::nullopt;
    TimeValue time;
    const std::uint64_t units[] = {1, 60, 3600};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t place = fields.size() - 1 - i;  // 0 seconds, 1 minutes, 2 hours
        const std::optional<std::uint64_t> value = digitsOf(fields[i]);
        const bool sexagesimal = fields.size() > 1 && place < 2;  // minutes, seconds
        // The limit of 60 holds only beside a colon: "90" is ninety seconds, but "1:90" and
        // "90:00" are refused. Hours have no limit here.
        if (!value || (sexagesimal && (fields[i].size() > 2 || *value >= 60)))
            return std::nullopt;
        // Dividing the room left by the unit tests the sum without computing it, so nothing wraps
        // around. Once saturated, `seconds` stays at the maximum: only a zero field still fits.
        const bool fits = *value <= (UINT64_MAX - time.seconds) / units[place];
        time.seconds = fits ? time.seconds + *value * units[place] : UINT64_MAX;
    }
    if (point != std::string::npos) {
        const std::string fraction = text.substr(point + 1);
        // Only the digits matter here, not the value, so a fraction too long for 64 bits passes.
        // An empty one, as in "12.", is refused.
        if (!digitsOf(fraction))
            return std::nullopt;
        // The fraction has at least one digit, so five zeros always make six: "5" becomes
        // "500000", and "1234567" is cut to "123456".
        const std::string micro = (fraction + "00000").substr(0, 6);
        time.microseconds = std::stoll(micro);
    }
    return time;
}

bool inRange(const Range& range, double number)
{
    const bool aboveLow = range.lowIncluded ? number >= range.low : number > range.low;
    const bool belowHigh = range.highIncluded ? number <= range.high : number < range.high;
    return std::isfinite(number) && aboveLow && belowHigh;
}

// Sets an option's field from the value given for it.
struct ValueSetter
{
    // The visitor for std::visit: the type of the entry's target picks the overload. It holds
    // references only, so it must not outlive the strings and the Options it was built from.
    const OptionEntry& option;
    const std::string& name;  // as given
    const std::string& text;
    Options& options;

    void operator()(bool Options::*field) const { options.*field = true; }
    void operator()(std::optional<bool> Options::*field) const { options.*field = true; }

    void operator()(int Options::*field) const
    {
        // Reading a wider type lets 3000000000 reach the range check instead of failing as not a
        // number. The check has to come before the cast to int.
        const long long number = parseNumber<long long>(name, text);
        checkRange(static_cast<double>(number));
        options.*field = static_cast<int>(number);
    }

    void operator()(double Options::*field) const
    {
        const double number = parseNumber<double>(name, text);
        checkRange(number);
        options.*field = number;
    }

    void operator()(std::string Options::*field) const
    {
        // An entry without choices takes any text.
        if (!option.choices.empty() &&
            std::none_of(option.choices.begin(), option.choices.end(),
                         [this](const char* choice) { return text == choice; })) {
            std::string list;
            for (const char* choice : option.choices)
                list += (list.empty() ? "" : ", ") + std::string(choice);
            throw UserError(name, "'" + text + "' is not one of " + list);
        }
        options.*field = text;
    }

    void operator()(std::int64_t Options::*field) const
    {
        const std::optional<TimeValue> time = parseTime(text);
        if (!time)
            throw UserError(name, "'" + text +
                                      "' is not a time: give seconds (12.5) or "
                                      "[HH:]MM:SS[.mmm] (1:02:03.5)");
        checkRange(static_cast<double>(time->seconds) +
                   static_cast<double>(time->microseconds) / 1e6);
        // For 12.5 this stores 12500000. A saturated count of seconds would not survive the cast,
        // so the range check must come first, and the entry's upper end must keep the product
        // within 64 bits.
        options.*field = static_cast<std::int64_t>(time->seconds) * 1000000 + time->microseconds;
    }

    // The entry of every int, double or int64 target must have a range, because it is dereferenced
    // unchecked.
    void checkRange(double number) const
    {
        if (!inRange(*option.range, number))
            throw UserError(name, text + " is out of range " + intervalText(*option.range));
    }
};

// Sets the field of the option that a negation turns off to off.
struct TurnOff
{
    Options& options;

    void operator()(bool Options::*field) const { options.*field = false; }
    void operator()(std::optional<bool> Options::*field) const { options.*field = false; }
    void operator()(int Options::*field) const { options.*field = 0; }
    void operator()(double Options::*field) const { options.*field = 0; }
    void operator()(std::string Options::*field) const { (options.*field).clear(); }
    // Zero is a real time, so off is -1, the value Options gives its unset times.
    void operator()(std::int64_t Options::*field) const { options.*field = -1; }
};

// An option belonging only to other commands is not found, so it is reported as unknown.
const OptionEntry* findOption(const CommandEntry& command, const std::string& name)
{
    for (const OptionEntry& option : optionTable())
        if ((option.commands & command.bit) &&
            std::any_of(option.names.begin(), option.names.end(),
                        [&name](const char* each) { return name == each; }))
            return &option;
    return nullptr;
}

// Whether `longName` or `shortName` is among the arguments before "--".
bool hasFlag(const std::vector<std::string>& args, const char* longName, const char* shortName)
{
    // The raw arguments are scanned without parsing, so a request is found even beside arguments
    // that parseOptions would refuse.
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::any_of(args.begin(), end, [&](const std::string& arg) {
        return arg == longName || (shortName && arg == shortName);
    });
}

// `given` holds what nameOf returns, so `name` must be an option's last name: for {"-q",
// "--quiet"}, asking for "-q" finds nothing even when "-q" was typed.
bool wasGiven(const Options& options, const std::string& name)
{
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// Whether the text option was given `value`.
bool hasValue(const Options& options, const OptionEntry& option, const char* value)
{
    // get_if yields null for a target that is not text. Otherwise it points to a member pointer,
    // hence the two stars below.
    const auto* field = std::get_if<std::string Options::*>(&option.target);
    return field && options.**field == value;
}

std::string refusal(const OptionRule& rule)
{
    if (rule.message)
        return rule.message;
    return (rule.kind == conflicts ? "cannot be given with " : "has no effect without ") +
           std::string(rule.other) + (rule.kind == conflicts ? "; choose one" : "");
}

// Refuses an option given with its negation, or against one of its rules.
void checkRules(const CommandEntry& command, const Options& options)
{
    // Entries are visited in table order, so of several broken rules the table's first is
    // reported, whatever the order on the command line.
    for (const OptionEntry& option : optionTable()) {
        if (!(option.commands & command.bit) || !wasGiven(options, nameOf(option)))
            continue;
        if (option.negates && wasGiven(options, option.negates))
            throw UserError(option.negates,
                            std::string("cannot be given with ") + nameOf(option) + "; choose one");
        for (const OptionRule& rule : option.rules) {
            if (rule.value && !hasValue(options, option, rule.value))
                continue;
            // Without a `holds` function, `other` must be a bare last name. One with a value, such
            // as "--tracks -", never matches an entry of `given` and needs the function.
            const bool holds = rule.holds ? rule.holds(options) : wasGiven(options, rule.other);
            // A requirement is refused when `holds` is false, a conflict when it is true; this one
            // comparison covers both.
            if (holds != (rule.kind == requires))
                throw UserError(rule.value ? nameOf(option) + std::string(" ") + rule.value
                                           : nameOf(option),
                                refusal(rule));
        }
    }
}

void checkOperands(const CommandEntry& command, const std::vector<std::string>& operands)
{
    if (operands.size() < command.minOperands || operands.size() > command.maxOperands)
        throw UserError(command.name, std::string("expects ") + command.operandsWanted +
                                          " (see zamcv " + command.name + " --help)");
}

}  // namespace

bool asksForHelp(const std::vector<std::string>& args)
{
    return hasFlag(args, "--help", "-h");
}

bool asksForVersion(const std::vector<std::string>& args)
{
    return hasFlag(args, "--version", nullptr);
}

// Options are applied as they are met, so a repeated one keeps its last value. Any refusal throws,
// and no partly filled Options gets out.
Options parseOptions(const CommandEntry& command, const std::vector<std::string>& args)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            options.operands.insert(options.operands.end(), args.begin() + static_cast<long>(i) + 1,
                                    args.end());
            break;
        }
        if (!looksLikeOption(arg)) {
            options.operands.push_back(arg);
            continue;
        }
        // Only the first "=" splits, so a value may contain more of them. Without one, substr with
        // npos takes the whole argument as the name.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionEntry* option = findOption(command, name);
        if (!option)
            throw UserError(arg, unknownOptionHint(arg));
        options.given.push_back(nameOf(*option));
        // A negation's target is the field of the option it turns off, so it must not reach
        // ValueSetter, which would set a bool to true or try to parse an empty number.
        if (option->negates) {
            if (equals != std::string::npos)
                throw UserError(name, "takes no value");
            std::visit(TurnOff{options}, option->target);
            continue;
        }
        // The next argument is left alone: in "--show fast", "fast" becomes an operand. The target
        // must be a text field, or std::get throws.
        if (option->missingValue && equals == std::string::npos) {
            options.*std::get<std::string Options::*>(option->target) = option->missingValue;
            continue;
        }
        std::string value;
        if (option->missingValue) {
            value = checkedValue(name, arg.substr(equals + 1));
        } else if (!option->value) {
            if (equals != std::string::npos)
                throw UserError(name, "takes no value");
        } else if (equals != std::string::npos) {
            value = checkedValue(name, arg.substr(equals + 1));
        } else if (i + 1 == args.size()) {
            throw UserError(name, "needs a value");
        } else {
            // Advancing `i` consumes the value, so the loop does not take it for an operand as
            // well.
            value = checkedValue(name, args[++i]);
        }
        std::visit(ValueSetter{*option, name, value, options}, option->target);
    }
    // Rules wait until every argument is read, because their `holds` functions look at the
    // finished options and operands, wherever these stood.
    checkRules(command, options);
    checkOperands(command, options.operands);
    return options;
}

}  // namespace zamcv
