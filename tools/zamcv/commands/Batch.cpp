// Batch: many inputs, each tracked on its own, with output names made from a
// template and checked for clashes before the first run.
#include "commands/Batch.h"

#include "cli/Console.h"
#include "cli/Platform.h"
#include "cli/Signals.h"
#include "cli/UserError.h"
#include "detail/Utf8Path.h"
#include "input/Decode.h"
#include "input/LiveInput.h"
#include "output/Output.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace zamcv {

namespace fs = std::filesystem;

namespace {

// The input's name without folder or extension: "a" for clips/a.mp4 and for frames/a/.
std::string stemOf(const std::string& input)
{
    fs::path path = pathOf(input);
    if (!path.has_filename())
        path = path.parent_path();
    return textOf(path.stem());
}

void replaceAll(std::string& text, const std::string& field, const std::string& value)
{
    for (std::size_t at = text.find(field); at != std::string::npos;
         at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

// `name` with {stem} and {index} filled in for one input.
std::string named(std::string name, const std::string& input, std::size_t index)
{
    replaceAll(name, "{stem}", stemOf(input));
    replaceAll(name, "{index}", std::to_string(index));
    return name;
}

Options runFor(const Options& options, const std::string& input, std::size_t index)
{
    Options run = options;
    run.operands = {input};
    for (std::string Options::*field :
         {&Options::output, &Options::tracks, &Options::summary, &Options::report})
        run.*field = named(options.*field, input, index);
    return run;
}

// The same file however it is named: "out/a.mp4", "./out/a.mp4", a link to
// it, another hard link of it. A file that exists is known by its identity,
// one yet to be written by the path that writing it would create.
std::string fileKey(const fs::path& path)
{
    const fs::path target = linkTarget(path);
    if (const std::optional<std::string> identity = platform::fileIdentity(target))
        return *identity;
    std::error_code error;
    const fs::path absolute = fs::absolute(target, error);
    const fs::path real = fs::weakly_canonical(absolute, error);
    return textOf((error ? absolute : real).lexically_normal());
}

std::string fileKey(const std::string& name)
{
    return name == "-" ? name : fileKey(pathOf(name));
}

// The folders of frames that the runs write.
std::set<std::string> frameFolderKeys(const std::vector<Options>& runs)
{
    std::set<std::string> keys;
    for (const Options& run : runs)
        if (!run.output.empty() && isFolderOutput(run.output))
            keys.insert(fileKey(outputPath(run.output)));
    return keys;
}

// The files the runs read, other than standard input.
std::set<std::string> inputKeys(const std::vector<Options>& runs)
{
    std::set<std::string> keys;
    for (const Options& run : runs)
        for (const std::string& input : run.operands)
            if (input != "-")
                keys.insert(fileKey(input));
    return keys;
}

// Refuses two outputs that are one file, and an output that is another run's
// input (each run checks its own inputs as it stages its outputs).
void checkDistinctOutputs(const std::vector<Options>& runs)
{
    const std::set<std::string> inputs = runs.size() > 1 ? inputKeys(runs) : std::set<std::string>{};
    const std::set<std::string> frameFolders = frameFolderKeys(runs);
    std::map<std::string, const Options*> writer;  // file, the run writing it
    for (const Options& run : runs)
        for (const std::string* name : {&run.output, &run.tracks, &run.summary, &run.report}) {
            if (name->empty())
                continue;
            const fs::path path = pathOf(*name);
            if (*name != "-" && isFrameName(textOf(path.filename())) &&
                frameFolders.count(fileKey(parentOf(path))))
                throw UserError(*name, "is the name of a frame of the folder output; choose another name");
            const std::string key = fileKey(*name);
            if (inputs.count(key))
                throw UserError(*name, "is an input file; choose another output");
            const auto [at, isNew] = writer.emplace(key, &run);
            if (!isNew && *name == "-")
                throw UserError("--tracks -", "cannot print the tracks of more than one input");
            if (!isNew && at->second == &run)
                throw UserError(*name, "is named for two outputs; give each its own file");
            if (!isNew)
                throw UserError(*name, "would be written for both " +
                                           shownInput(at->second->operands.front()) + " and " +
                                           shownInput(run.operands.front()) +
                                           "; put {stem} or {index} in the name");
        }
}

}  // namespace

std::vector<Options> splitIntoRuns(const Options& options)
{
    const std::vector<std::string>& inputs = options.operands;
    // With an image among them the inputs are one sequence, which refuses
    // anything that is not an image.
    const bool images = std::any_of(inputs.begin(), inputs.end(),
                                    [](const std::string& input) { return isImageFile(pathOf(input)); });
    if (inputs.empty() || (inputs.size() > 1 && images)) {
        checkDistinctOutputs({options});
        return {options};
    }
    std::vector<Options> runs;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        runs.push_back(runFor(options, inputs[i], i));
    checkDistinctOutputs(runs);
    return runs;
}

int runEach(const std::vector<Options>& runs, int (*run)(const Options&))
{
    bool failed = false;
    for (const Options& each : runs) {
        stopIfAsked();
        try {
            run(each);
            printNote(quotedName(shownInput(each.operands.front())) + ": done");
        } catch (const UserError& error) {
            printError(error.what());
            failed = true;
        }
    }
    return failed ? 2 : 0;
}

}  // namespace zamcv
