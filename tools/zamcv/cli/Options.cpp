// Options: a small table-driven parser shared by the commands, and the value
// ranges each option accepts.
#include "cli/Options.h"

#include "cli/UserError.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

namespace zamcv {

namespace {

// The options of one command: flags, and options that take a value, given as
// "--name value" or "--name=value". "--" ends the options.
class OptionTable
{
public:
    // Only the address is kept, so the target must outlive parse(). Registering a name again
    // replaces its earlier target.
    void flag(const std::string& name, bool& target) { m_flags[name] = &target; }
    // The setter gets the raw text after checkedValue() has passed it; converting it and checking
    // its range are the setter's work, and it reports a bad value by throwing.
    void value(const std::string& name, std::function<void(const std::string&)> set)
    {
        m_values[name] = std::move(set);
    }

    // Applies every option and returns the other arguments, in order.
    std::vector<std::string> parse(const std::vector<std::string>& args) const
    {
        // Options are applied as they are met, so when a value option is repeated the last one
        // wins. If a later argument throws, the earlier ones have already been written to their
        // targets.
        std::vector<std::string> positionals;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // Everything after "--" is taken as it stands, even if it begins with a hyphen, and
            // "--" itself is dropped.
            if (arg == "--") {
                positionals.insert(positionals.end(), args.begin() + static_cast<long>(i) + 1,
                                   args.end());
                break;
            }
            if (!looksLikeOption(arg)) {
                positionals.push_back(arg);
                continue;
            }
            // Splits at the first equals sign, so "--tracks=a=b.csv" has the value "a=b.csv".
            // Without one, find() gives npos and substr() returns the whole argument as the name.
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            if (const auto flag = m_flags.find(name); flag != m_flags.end()) {
                if (equals != std::string::npos)
                    throw UserError(name, "takes no value");
                *flag->second = true;
            } else if (const auto value = m_values.find(name); value != m_values.end()) {
                // "--window=7" carries its value along, while "--window 7" takes the next
                // argument, and ++i keeps the loop from reading that one again as an operand. The
                // end of the list is tested in between, so args[++i] stays within it.
                if (equals != std::string::npos)
                    value->second(checkedValue(name, arg.substr(equals + 1)));
                else if (i + 1 == args.size())
                    throw UserError(name, "needs a value");
                else
                    value->second(checkedValue(name, args[++i]));
            } else {
                throw UserError(arg, unknownOptionHint(arg));
            }
        }
        return positionals;
    }

private:
    // "-" alone and negative numbers are values, not options.
    static bool looksLikeOption(const std::string& arg)
    {
        // "-5" and "-.5" therefore pass as values, so "--window -5" reaches the range check and is
        // refused with its range. The cast is needed because std::isdigit is undefined for
        // negative char values.
        return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])) &&
               arg[1] != '.';
    }

    // Refuses an empty value and one that is the next option, as in "-o --refine".
    static const std::string& checkedValue(const std::string& name, const std::string& value)
    {
        if (value.empty())
            throw UserError(name, "needs a value, not an empty one");
        // "--" is refused here as well, while "-" alone passes, so "--tracks -" is accepted.
        if (looksLikeOption(value))
            throw UserError(name, "needs a value, not the option " + value +
                                       " (write ./" + value + " for a file of that name)");
        return value;
    }

    static std::string unknownOptionHint(const std::string& arg)
    {
        // The overload with an error_code returns false when the check fails instead of throwing,
        // so the user still gets the message about the option.
        std::error_code error;
        if (std::filesystem::exists(arg, error))
            return "unknown option; to name the file, put -- before it";
        return "unknown option (see --help)";
    }

    std::map<std::string, bool*> m_flags;
    std::map<std::string, std::function<void(const std::string&)>> m_values;
};

template <class Number>
Number parseNumber(const std::string& name, const std::string& text)
{
    // from_chars ignores the locale and skips neither leading spaces nor a plus sign.
    Number number{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Requiring the whole text to be read refuses "12px", and "7.5" for an integer. A number too
    // large for the type is an error here too.
    if (error != std::errc() || stop != end)
        throw UserError(name, "'" + text + "' is not a number");
    return number;
}

// An integer in [low, high].
std::function<void(const std::string&)> intIn(const std::string& name, int& target, int low,
                                               int high)
{
    return [&target, name, low, high](const std::string& text) {
        // Read as long long so that 3000000000 is reported as out of range and not as no number.
        // The cast below cannot change the value, because both limits are ints.
        const long long number = parseNumber<long long>(name, text);
        if (number < low || number > high)
            throw UserError(name, text + " is out of range [" + std::to_string(low) + ", " +
                                       std::to_string(high) + "]");
        target = static_cast<int>(number);
    };
}

// A finite number above `low` (or at it when lowIncluded) and below `high` (or
// at it when highIncluded).
std::function<void(const std::string&)> realIn(const std::string& name, double& target,
                                                double low, bool lowIncluded, double high,
                                                bool highIncluded, const std::string& range)
{
    // `range` is only the wording of the error and has to be kept in step with the limits and
    // their flags. The name and range are copied into the lambda; the target is held by reference.
    return [&target, name, low, lowIncluded, high, highIncluded, range](const std::string& text) {
        const double number = parseNumber<double>(name, text);
        const bool aboveLow = lowIncluded ? number >= low : number > low;
        const bool belowHigh = highIncluded ? number <= high : number < high;
        // from_chars also reads "inf" and "nan", and neither is accepted.
        if (!std::isfinite(number) || !aboveLow || !belowHigh)
            throw UserError(name, text + " is out of range " + range);
        target = number;
    };
}

// OpenCV's names of the template matching methods, with their codes.
const std::array<std::pair<const char*, int>, 6> matchMethods = {{
    {"TM_SQDIFF", cv::TM_SQDIFF},
    {"TM_SQDIFF_NORMED", cv::TM_SQDIFF_NORMED},
    {"TM_CCORR", cv::TM_CCORR},
    {"TM_CCORR_NORMED", cv::TM_CCORR_NORMED},
    {"TM_CCOEFF", cv::TM_CCOEFF},
    {"TM_CCOEFF_NORMED", cv::TM_CCOEFF_NORMED},
}};

std::function<void(const std::string&)> methodName(MatchOptions& options)
{
    return [&options](const std::string& text) {
        // The match is exact, so "tm_ccoeff" is refused. Name and code are set from the same entry
        // and cannot disagree.
        const auto* found = std::find_if(matchMethods.begin(), matchMethods.end(),
                                         [&text](const auto& method) { return text == method.first; });
        if (found == matchMethods.end())
            throw UserError("--method", "'" + text + "' is not one of TM_SQDIFF, TM_SQDIFF_NORMED, "
                                         "TM_CCORR, TM_CCORR_NORMED, TM_CCOEFF, TM_CCOEFF_NORMED");
        options.methodName = found->first;
        options.method = found->second;
    };
}

std::function<void(const std::string&)> text(std::string& target)
{
    return [&target](const std::string& value) { target = value; };
}

const int maxCornersLimit = 100000;

// Callers rely on this before indexing the positionals: too few and too many both throw.
void expectCount(const std::string& command, const std::vector<std::string>& positionals,
                 std::size_t count, const std::string& what)
{
    if (positionals.size() != count)
        throw UserError(command, "expects " + what + " (see zamcv " + command + " --help)");
}

// Whether `longName` or `shortName` is among the arguments before "--".
bool hasFlag(const std::vector<std::string>& args, const char* longName, const char* shortName)
{
    // A file named "--help" after "--" is no request for help. Arguments are compared whole,
    // without regard to their role, so "-o --help" does count as one.
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::any_of(args.begin(), end, [&](const std::string& arg) {
        return arg == longName || (shortName && arg == shortName);
    });
}

// The options every command takes.
void commonOptions(OptionTable& table, CommonOptions& options)
{
    table.value("-o", text(options.output));
    table.flag("-q", options.quiet);
    table.flag("--quiet", options.quiet);
}

// The detection options that track and corners share.
template <class Options>
void detectionOptions(OptionTable& table, Options& options)
{
    // Written as a template so that one body serves both option types, which need only have fields
    // of these names.
    table.value("--max-corners", intIn("--max-corners", options.maxCorners, 1, maxCornersLimit));
    // At 1 no corner passes: OpenCV keeps only corners above quality times the strongest.
    table.value("--quality", realIn("--quality", options.quality, 0, false, 1, false, "(0, 1)"));
    table.value("--min-distance",
                realIn("--min-distance", options.minDistance, 0, true, 10000, true, "[0, 10000]"));
    table.flag("--refine", options.refine);
}

}  // namespace

// Works on the raw arguments without parsing them, so "--window 0 --help" still counts as asking
// for help.
bool asksForHelp(const std::vector<std::string>& args) { return hasFlag(args, "--help", "-h"); }

bool asksForVersion(const std::vector<std::string>& args)
{
    return hasFlag(args, "--version", nullptr);
}

TrackOptions parseTrackOptions(const std::vector<std::string>& args)
{
    // The table holds references into this object, so all names are registered first and parse()
    // runs last, while the object is still in place. The operands go to `inputs` without a check
    // of their number.
    TrackOptions options;
    OptionTable table;
    commonOptions(table, options);
    detectionOptions(table, options);
    table.value("--window", intIn("--window", options.window, 1, 100));
    table.value("--fps", realIn("--fps", options.fps, 0, false, 1000, true, "(0, 1000]"));
    table.flag("--json", options.json);
    table.flag("--sequential", options.sequential);
    table.value("--trail", intIn("--trail", options.trail, 0, 10000));
    table.value("--tracks", text(options.tracks));
    table.value("--fb-check",
                realIn("--fb-check", options.fbCheckPx, 0, false, 10000, true, "(0, 10000]"));
    options.inputs = table.parse(args);
    return options;
}

CornersOptions parseCornersOptions(const std::vector<std::string>& args)
{
    CornersOptions options;
    OptionTable table;
    commonOptions(table, options);
    detectionOptions(table, options);
    table.flag("--json", options.json);
    table.flag("--csv", options.csv);
    const std::vector<std::string> positionals = table.parse(args);
    // Tested after parsing, so the order of the two flags does not matter, and before the operand
    // count, so this error comes first when both apply.
    if (options.json && options.csv)
        throw UserError("--csv", "cannot be given with --json; choose one");
    expectCount("corners", positionals, 1, "one IMAGE");
    options.image = positionals[0];
    return options;
}

MatchOptions parseMatchOptions(const std::vector<std::string>& args)
{
    MatchOptions options;
    OptionTable table;
    commonOptions(table, options);
    table.value("--method", methodName(options));
    table.value("--top", intIn("--top", options.top, 1, 1000));
    table.flag("--json", options.json);
    const std::vector<std::string> positionals = table.parse(args);
    // The order of the operands matters: the image to search comes first, the template second.
    expectCount("match", positionals, 2, "an IMAGE and a TEMPLATE");
    options.image = positionals[0];
    options.templ = positionals[1];
    return options;
}

}  // namespace zamcv
