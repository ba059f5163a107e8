// Help: the tables' texts laid out in columns and wrapped to 78 characters.
#include "cli/Help.h"

#include <algorithm>
#include <sstream>

namespace zamcv {

namespace {

// Builds the help and usage texts from the option, operand and command tables, and keeps no state
// between calls. Texts are split into words, filled into lines by wrap and set beside their terms
// by item, which commandHelp and generalHelp share. A phrase that must stay on one line has its
// spaces replaced by keepTogether, and wrap turns them back. The manual page uses the term, option
// and usage functions too, so a change to their layout shows there as well.
const std::size_t width = 78;
const std::size_t optionColumn = 19;
// Joins the words of a phrase that should not be broken across lines.
const char keepTogether = '\x1f';

// Line breaks and runs of spaces in a table's text vanish here. The keepTogether character is not
// whitespace to the stream, so a joined phrase comes out as one word.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> list;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        list.push_back(word);
    return list;
}

// `text` filled into lines of at most `width` - `indent` characters.
std::vector<std::string> wrap(const std::string& text, std::size_t indent)
{
    // Starting with one empty line keeps lines.back() valid and makes an empty text yield a line,
    // so item still ends its term with a newline.
    std::vector<std::string> lines(1);
    for (std::string word : words(text)) {
        std::replace(word.begin(), word.end(), keepTogether, ' ');
        std::string& line = lines.back();
        // A word longer than the room gets a line to itself and runs past the width rather than
        // being split.
        if (line.empty())
            line = word;
        else if (indent + line.size() + 1 + word.size() <= width)
            line += " " + word;
        else
            lines.push_back(word);
    }
    return lines;
}

// "term      text" with the text in a column of its own from `column` on,
// continued under itself; a term too long for it has the text on the next line.
std::string item(const std::string& term, const std::string& text, std::size_t indent,
                 std::size_t column)
{
    std::string out(indent, ' ');
    out += term;
    // At least two spaces must separate term and text. For "130, 143" indented by 2 with the text
    // at column 12, used is 10 and exactly two remain, so the text stays beside it. The test also
    // keeps the unsigned column - used from wrapping below zero.
    const std::size_t used = indent + term.size();
    if (used + 2 > column)
        out += "\n" + std::string(column, ' ');
    else
        out += std::string(column - used, ' ');
    const std::vector<std::string> lines = wrap(text, column);
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? std::string(column, ' ') : "") + lines[i] + "\n";
    return out;
}

}  // namespace

std::vector<const OptionEntry*> optionsOf(const CommandEntry& command)
{
    std::vector<const OptionEntry*> options;
    for (const OptionEntry& option : optionTable())
        if (option.commands & command.bit)
            options.push_back(&option);
    return options;
}

std::string optionText(const OptionEntry& option, char rangeSpace)
{
    std::string range = rangeText(option);
    // A list of choices keeps its spaces so that it can break across lines. With keepTogether as
    // rangeSpace the result must still go through wrap, or that character would be printed.
    if (option.choices.empty())
        std::replace(range.begin(), range.end(), ' ', rangeSpace);
    return option.help + (range.empty() ? "" : ", " + range) + defaultText(option);
}

namespace {

// What follows an option's name in its term: " N", "[=fast]", or nothing.
std::string valueTerm(const OptionEntry& option)
{
    if (option.missingValue) {
        std::string values;
        for (const char* choice : option.choices)
            values += (values.empty() ? "" : "|") + std::string(choice);
        return "[=" + values + "]";
    }
    return option.value ? std::string(" ") + option.value : "";
}

}  // namespace

std::string termOf(const OptionEntry& option)
{
    std::string term;
    for (const char* name : option.names)
        term += (term.empty() ? "" : ", ") + std::string(name);
    return term + valueTerm(option);
}

const OptionEntry* negationOf(const CommandEntry& command, const OptionEntry& option)
{
    for (const OptionEntry* each : optionsOf(command))
        if (each->negates && nameOf(option) == std::string(each->negates))
            return each;
    return nullptr;
}

std::vector<std::string> usageLines(const CommandEntry& command)
{
    const std::string lead = std::string("usage: zamcv ") + command.name + " ";
    std::string usage = command.usageOperands;
    std::replace(usage.begin(), usage.end(), ' ', keepTogether);
    // An option and its negation as one choice: "[--fb-check PX | --no-fb-check]".
    for (const OptionEntry* option : optionsOf(command)) {
        // A negation is printed beside the option it negates. It must therefore belong to the same
        // command as that option, or the usage would leave it out.
        if (option->negates)
            continue;
        std::string term = std::string("[") + option->names.front() + valueTerm(*option);
        if (const OptionEntry* negation = negationOf(command, *option))
            term += std::string(" | ") + negation->names.front();
        term += "]";
        std::replace(term.begin(), term.end(), ' ', keepTogether);
        usage += " " + term;
    }
    // The lead's length is the indent of every line: for a command named track it is 19, which
    // leaves 59 characters for operands and options.
    std::vector<std::string> lines = wrap(usage, lead.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = (i ? std::string(lead.size(), ' ') : lead) + lines[i];
    return lines;
}

std::string commandHelp(const CommandEntry& command)
{
    std::string help;
    for (const std::string& line : usageLines(command))
        help += line + "\n";
    help += std::string("\n") + command.description + "\n";
    for (const OperandEntry& operand : command.operands)
        help += item(operand.name, operand.help, 0, optionColumn);
    for (const OptionEntry* option : optionsOf(command))
        help += item(termOf(*option), optionText(*option, keepTogether), 0, optionColumn);
    if (command.epilogue)
        help += std::string("\n") + command.epilogue;
    return help;
}

std::string generalHelp(const std::vector<CommandEntry>& commands)
{
    std::string help = "usage: zamcv COMMAND [OPTION...]\n\n"
                       "Corner detection, tracking and template matching with ZamOpenCVTools.\n\n"
                       "commands:\n";
    for (const CommandEntry& command : commands)
        help += item(command.name, command.summary, 2, 12);
    help += "\noptions:\n";
    for (const GeneralItem& general : generalItems())
        help += item(general.term, general.help, 2, 18);
    help += "\nEvery output is checked before any work and put in place only when complete.\n"
            "\nexit codes:\n";
    for (const ExitStatus& status : exitStatuses())
        help += item(status.codes, status.meaning, 2, 12);
    return help;
}

}  // namespace zamcv
