// OutputNames: the fields of an output template filled in, and the checks
// that the result names a file inside the template's folder.
#include "commands/OutputNames.h"

#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/LiveInput.h"

#include <algorithm>
#include <filesystem>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

const char* const fields[] = {"{stem}", "{dir}", "{index}"};

// The input as a path, a folder's trailing separator dropped.
fs::path inputPath(const std::string& input)
{
    fs::path path = pathOf(input);
    return path.has_filename() ? path : path.parent_path();
}

std::string stemOf(const std::string& input)
{
    const std::string stem = textOf(inputPath(input).stem());
    if (stem.empty() || stem == "." || stem == "..")
        throw UserError(input, "its name gives no {stem} (it would be \"" + stem +
                                   "\"); rename it, or name the outputs with {index}");
    return stem;
}

std::string dirOf(const std::string& input)
{
    if (liveInputOf(input))
        return ".";
    const fs::path folder = inputPath(input).parent_path().relative_path();
    return folder.empty() ? "." : textOf(folder);
}

std::string indexOf(std::size_t index, std::size_t count)
{
    const std::string digits = std::to_string(index);
    const std::size_t width = std::to_string(count).size();
    return std::string(width - std::min(width, digits.size()), '0') + digits;
}

void replaceAll(std::string& text, const std::string& field, const std::string& value)
{
    for (std::size_t at = text.find(field); at != std::string::npos;
         at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

// The folder a template starts in: what comes before its first field, up to
// the last separator there ("out" for out/{stem}.csv, "." for {dir}/t.csv),
// as the user wrote it, so that a message names it so.
fs::path templateFolder(const std::string& name)
{
    std::size_t first = name.size();
    for (const char* field : fields)
        first = std::min(first, name.find(field));
    const fs::path fixed = pathOf(name.substr(0, first)).parent_path();
    return fixed.empty() ? fs::path(".") : fixed;
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool isTemplate(const std::string& name)
{
    for (const char* field : fields)
        if (name.find(field) != std::string::npos)
            return true;
    return false;
}

std::string filledName(const std::string& name, const std::string& input, std::size_t index,
                       std::size_t count)
{
    if (!isTemplate(name))
        return name;
    std::string filled = name;
    if (filled.find("{stem}") != std::string::npos)
        replaceAll(filled, "{stem}", stemOf(input));
    if (filled.find("{dir}") != std::string::npos)
        replaceAll(filled, "{dir}", dirOf(input));
    replaceAll(filled, "{index}", indexOf(index, count));
    if (!isInside(pathOf(filled), templateFolder(name)))
        throw UserError(input, "would write " + quotedName(filled) + ", outside " +
                                   quotedName(textOf(templateFolder(name))) +
                                   " where its template " + quotedName(name) + " starts");
    return filled;
}

}  // namespace zamcv
