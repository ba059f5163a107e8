// ManPage: the help texts in roff: paragraphs as .PP, items as .TP with the
// option names in bold and their values in italics.
#include "cli/ManPage.h"

#include "cli/Help.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace zamcv {

namespace {

// `text` escaped for roff; options keep their plain hyphens.
std::string roff(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

// Whether a term's word is what the user replaces, like FILE or INPUT.
bool isPlaceholder(const std::string& word)
{
    return std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isupper(c); });
}

// A term's words: placeholders in italics, what is typed as it stands in bold.
std::string term(const std::string& words)
{
    std::istringstream stream(words);
    std::string out;
    for (std::string word; stream >> word;)
        out += (out.empty() ? "" : " ") + std::string(isPlaceholder(word) ? "\\fI" : "\\fB") +
               roff(word) + "\\fR";
    return out;
}

std::string item(const std::string& words, const std::string& text)
{
    return ".TP\n" + term(words) + "\n" + roff(text) + "\n";
}

// Text of lines and blank-line-separated paragraphs, as .PP paragraphs.
std::string paragraphs(const std::string& text)
{
    std::istringstream stream(text);
    std::string out;
    bool start = true;
    for (std::string line; std::getline(stream, line);) {
        if (line.empty()) {
            start = true;
            continue;
        }
        if (start)
            out += ".PP\n";
        start = false;
        out += roff(line) + "\n";
    }
    return out;
}

std::string synopsis(const std::vector<CommandEntry>& commands)
{
    std::string out;
    for (const CommandEntry& command : commands) {
        out += ".PP\n.nf\n";
        const std::vector<std::string> lines = usageLines(command);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            // The first line without its "usage: ", the others without their indent.
            out += roff(i == 0 ? line.substr(line.find(' ') + 1)
                               : line.substr(line.find_first_not_of(' '))) +
                   "\n";
        }
        out += ".fi\n";
    }
    return out + ".PP\n.B zamcv help\n.RI [ COMMAND ]\n.PP\n.B zamcv \\-\\-version\n";
}

std::string commandSections(const std::vector<CommandEntry>& commands)
{
    std::string out;
    for (const CommandEntry& command : commands) {
        out += std::string(".SS ") + command.name + "\n" + paragraphs(command.description);
        for (const OperandEntry& operand : command.operands)
            out += item(operand.name, operand.help);
        for (const OptionEntry* option : optionsOf(command))
            out += item(termOf(*option), optionText(*option));
        if (command.epilogue)
            out += paragraphs(command.epilogue);
    }
    return out;
}

std::string options()
{
    std::string out;
    for (const GeneralItem& general : generalItems())
        out += item(general.term, general.help);
    return out;
}

std::string exitStatus()
{
    std::string out;
    for (const ExitStatus& status : exitStatuses())
        out += ".TP\n\\fB" + roff(status.codes) + "\\fR\n" + roff(status.meaning) + "\n";
    return out;
}

}  // namespace

std::optional<std::string> manPageSection(const std::string& name,
                                          const std::vector<CommandEntry>& commands)
{
    if (name == "synopsis")
        return synopsis(commands);
    if (name == "commands")
        return commandSections(commands);
    if (name == "options")
        return options();
    if (name == "exit-status")
        return exitStatus();
    return std::nullopt;
}

}  // namespace zamcv
