// Batch: many inputs, each tracked on its own and N side by side, with output
// names made from templates and checked for clashes before the first run; a
// tally of how each ended, for --status, the messages and the exit code.
#include "commands/Batch.h"

#include "cli/Console.h"
#include "cli/Failure.h"
#include "cli/Signals.h"
#include "cli/Threads.h"
#include "commands/InputList.h"
#include "commands/OutputNames.h"
#include "detail/SystemFiles.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/LiveInput.h"
#include "output/Json.h"
#include "output/MergedTracks.h"
#include "output/Output.h"
#include "output/StandardOutput.h"
#include "output/StatusFile.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zamcv {

namespace fs = std::filesystem;

namespace {

typedef std::string Options::*OutputField;
const OutputField outputFields[] = {&Options::output, &Options::tracks, &Options::summary,
                                    &Options::report};
const char* const outputOptions[] = {"-o", "--tracks", "--summary", "--report"};

// Names in the closing line at most; --status lists them all.
const std::size_t failuresNamed = 10;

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
// input (each run checks its own inputs as it stages its outputs). `shared`
// are the outputs of the whole run: the status file, a tracks file of all inputs.
void checkDistinctOutputs(const std::vector<Options>& runs,
                          const std::vector<std::string>& shared = {})
{
    const std::set<std::string> inputs =
        runs.size() > 1 || !shared.empty() ? inputKeys(runs) : std::set<std::string>{};
    const std::set<std::string> frameFolders = frameFolderKeys(runs);
    std::map<std::string, const Options*> writer;  // file, the run writing it (null: all)
    const auto claim = [&](const std::string& name, const Options* run,
                           const char* option = "--tracks") {
        const fs::path path = pathOf(name);
        if (name != "-" && isFrameName(textOf(path.filename())) &&
            frameFolders.count(fileKey(parentOf(path))))
            throw UserError(name,
                            "is the name of a frame of the folder output; choose another name");
        const std::string key = fileKey(name);
        if (inputs.count(key))
            throw UserError(name, "is an input file; choose another output");
        const auto [at, isNew] = writer.emplace(key, run);
        if (isNew)
            return;
        if (name == "-")
            throw UserError(std::string(option) + " -",
                            "cannot print the outputs of more than one input");
        if (at->second == run || !at->second || !run)
            throw UserError(name, "is named for two outputs; give each its own file");
        throw UserError(name, "would be written for both " +
                                  shownInput(at->second->operands.front()) + " and " +
                                  shownInput(run->operands.front()) +
                                  "; put {stem}, {dir} or {index} in the name");
    };
    for (const std::string& name : shared)
        claim(name, nullptr);
    for (const Options& run : runs)
        for (std::size_t i = 0; i < std::size(outputFields); ++i)
            if (!(run.*outputFields[i]).empty())
                claim(run.*outputFields[i], &run, outputOptions[i]);
}

// One run for each input, its names filled in.
std::vector<Options> runsFor(const Options& base, std::vector<std::string>& inputs)
{
    std::vector<Options> runs;
    runs.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Options& run = runs.emplace_back(base);
        run.operands = {std::move(inputs[i])};
        for (const OutputField field : outputFields)
            run.*field = filledName(base.*field, run.operands.front(), i, inputs.size());
    }
    inputs.clear();
    return runs;
}

std::vector<std::string> outputsOf(const Options& run)
{
    std::vector<std::string> outputs;
    for (const OutputField field : outputFields)
        if (!(run.*field).empty())
            outputs.push_back(run.*field);
    return outputs;
}

bool allExist(const std::vector<std::string>& outputs)
{
    std::error_code error;
    return std::all_of(outputs.begin(), outputs.end(), [&error](const std::string& output) {
        return output != "-" && fs::exists(pathOf(output), error);
    });
}

// Creates the folders that the filled templates of `base` name for `run`.
void createFolders(const Options& base, const Options& run)
{
    for (const OutputField field : outputFields) {
        if (!isTemplate(base.*field) || (run.*field).empty())
            continue;
        fs::path path = pathOf(run.*field);
        if (!path.has_filename())
            path = path.parent_path();  // a folder output: the output itself is made later
        std::error_code error;
        if (path.has_parent_path() && !fs::is_directory(path.parent_path(), error))
            if (fs::create_directories(path.parent_path(), error); error)
                throw UserError(textOf(path.parent_path()),
                                "cannot be created: " + error.message());
    }
}

// Hands the memory an input's run freed back to the system, from the
// allocator's arena of every thread, so that what a job holds stays that of
// one input however many it runs.
void releaseMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// glibc's allocator gives threads arenas of their own, up to eight a core,
// and keeps each with the memory it held: over many inputs, each starting its
// threads anew, those would add up. A few arenas a job keep the run flat.
void limitArenas(std::size_t jobs)
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, static_cast<int>(jobs) + 3);
#else
    static_cast<void>(jobs);
#endif
}

std::string countText(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How the inputs ended, recorded under a lock as each one does.
class Tally
{
public:
    Tally(std::size_t inputs, StatusFile* status, bool json)
        : m_inputs(inputs),
          m_status(status),
          m_json(json)
    {
    }

    void done(std::size_t index, const InputStatus& status)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done.push_back(index);
        record(status);
        printNote(quotedName(status.input) + ": done");
    }

    void skipped(const InputStatus& status)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_skipped;
        record(status);
        printNote(quotedName(status.input) + ": skipped, every output exists");
    }

    void failed(const InputStatus& status, const Failure& failure)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A stop is told once, at the end.
        if (failure.exitCode <= 128) {
            printError(failure.message);
            if (m_failed.size() < failuresNamed)
                m_failed.push_back(quotedName(status.input));
            ++m_failures;
        }
        record(status);
    }

    std::vector<std::size_t> doneInputs() const
    {
        std::vector<std::size_t> done = m_done;
        std::sort(done.begin(), done.end());
        return done;
    }

    // The exit code; the closing line on standard error. A stop asked for
    // by `signal` (or 0) ends the run however far it came.
    int close(bool merged, int signal) const
    {
        std::string line = std::to_string(m_done.size()) + " of " +
                           countText(m_inputs, "input", "inputs") + " done";
        if (m_skipped)
            line += ", " + std::to_string(m_skipped) + " skipped";
        if (signal) {
            printError("stopped by " + signalName(signal) + ": " + line + " and kept" +
                       (merged ? ", but the tracks file of all inputs is not written" : "") +
                       "; the others wrote nothing");
            return Interrupted(signal).exitCode();
        }
        if (m_failures == 0) {
            printNote(line);
            return 0;
        }
        line += ", " + std::to_string(m_failures) + " failed: ";
        for (std::size_t i = 0; i < m_failed.size(); ++i)
            line += (i ? ", " : "") + m_failed[i];
        if (m_failures > m_failed.size())
            line += " and " + std::to_string(m_failures - m_failed.size()) + " more";
        printError(line);
        return m_done.empty() && m_skipped == 0 ? 2 : 3;
    }

private:
    void record(const InputStatus& status)
    {
        if (m_status)
            m_status->add(status);
        // A done input's summary is its own.
        if (m_json && std::string(status.state) != "done")
            printOutput(JsonObject()
                            .add("version", jsonVersion)
                            .add("command", "track")
                            .addJson("inputs", jsonStrings({status.input}))
                            .add("state", status.state)
                            .add("reason", status.reason)
                            .text() +
                        "\n");
    }

    std::mutex m_mutex;
    std::size_t m_inputs;
    StatusFile* m_status;
    bool m_json;
    std::vector<std::size_t> m_done;
    std::size_t m_skipped = 0;
    std::size_t m_failures = 0;
    std::vector<std::string> m_failed;  // the first failuresNamed, as shown
};

void checkSkipExisting(const Options& options, bool mergesTracks)
{
    if (!options.skipExisting)
        return;
    if (mergesTracks)
        throw UserError("--skip-existing", "cannot be given with a tracks file of all inputs "
                                           "(--tracks without {stem}, {dir} or {index}), which "
                                           "is written whole");
    if (options.output.empty() && options.tracks.empty() && options.summary.empty() &&
        options.report.empty())
        throw UserError("--skip-existing", "needs an output (-o, --tracks, --summary or "
                                           "--report) by which a finished input is known");
}

// The inputs of a many-input run, their outputs checked and the shared ones
// open, and what has become of them.
class Batch
{
public:
    Batch(Options base, std::vector<Options> runs)
        : m_base(std::move(base)),
          m_runs(std::move(runs))
    {
        checkSkipExisting(m_base, mergesTracks());
        std::vector<std::string> shared;
        if (!m_base.status.empty())
            shared.push_back(m_base.status);
        if (mergesTracks()) {
            shared.push_back(m_base.tracks);
            for (Options& run : m_runs)
                run.tracks.clear();
        }
        checkDistinctOutputs(m_runs, shared);
        if (mergesTracks()) {
            m_merged = std::make_unique<MergedTracks>(m_base.tracks, inputPaths());
            for (std::size_t i = 0; i < m_runs.size(); ++i)
                m_runs[i].tracks = m_merged->partOf(i);
        }
        if (!m_base.status.empty())
            m_status = std::make_unique<StatusFile>(m_base.status);
    }

    bool mergesTracks() const
    {
        return m_runs.size() > 1 && !m_base.tracks.empty() && m_base.tracks != "-" &&
               !isTemplate(m_base.tracks);
    }

    int run(InputRunner runner)
    {
        // A preview window belongs to the program's first thread: one input at a time.
        const bool window = !m_base.show.empty();
        const std::size_t jobs =
            window ? 1
                   : std::min<std::size_t>(m_base.jobs > 0 ? m_base.jobs
                                                           : std::max(1, cv::getNumberOfCPUs()),
                                           m_runs.size());
        limitArenas(jobs);
        // Each input of many runs on one thread (TrackRun), OpenCV's too.
        if (jobs > 1)
            fitTrackingThreads(true);
        Tally tally(m_runs.size(), m_status.get(), m_base.json);
        std::atomic<std::size_t> next{0};
        // What no input's failure accounts for (memory that ran out while a
        // failure was recorded) ends the run, on this thread.
        std::mutex faultMutex;
        std::exception_ptr fault;
        const auto work = [&] {
            try {
                for (std::size_t i; !stopSignal() && (i = next++) < m_runs.size();)
                    runOne(i, runner, jobs == 1, tally);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(faultMutex);
                fault = fault ? fault : std::current_exception();
                next = m_runs.size();
            }
        };
        std::vector<std::thread> helpers;
        try {
            while (helpers.size() + 1 < jobs)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer jobs side by side: those started share the inputs.
        }
        work();
        for (std::thread& helper : helpers)
            helper.join();
        if (fault)
            std::rethrow_exception(fault);
        const int code = tally.close(m_merged != nullptr, stopSignal());
        if (m_merged && code < 128 && !tally.doneInputs().empty())
            m_merged->finish(tally.doneInputs());
        if (m_status)
            m_status->finish();
        return code;
    }

private:
    Paths inputPaths() const
    {
        Paths paths;
        for (const Options& run : m_runs)
            for (const std::string& input : run.operands)
                if (input != "-")
                    paths.push_back(pathOf(input));
        return paths;
    }

    void runOne(std::size_t index, InputRunner runner, bool alone, Tally& tally)
    {
        const Options& run = m_runs[index];
        InputStatus status{shownInput(run.operands.front()), "done", {}, outputsOf(run), {}, {}};
        if (m_merged)
            status.outputs.erase(
                std::find(status.outputs.begin(), status.outputs.end(), run.tracks));
        if (m_base.skipExisting && allExist(status.outputs)) {
            status.state = "skipped";
            status.reason = "every output exists";
            tally.skipped(status);
            return;
        }
        try {
            createFolders(m_base, run);
            const InputOutcome outcome =
                runner(run, {true, alone, m_merged ? run.operands.front() : std::string()});
            status.frames = outcome.frames;
            status.truncated = !outcome.shortfall.empty();
            status.reason = outcome.shortfall;
            tally.done(index, status);
        } catch (...) {
            const Failure failure = currentFailure();
            status.state = "failed";
            status.reason = failure.message;
            status.outputs.clear();
            tally.failed(status, failure);
        }
        releaseMemory();
    }

    Options m_base;  // as given, without the inputs
    std::vector<Options> m_runs;
    std::unique_ptr<MergedTracks> m_merged;  // with a tracks file of all inputs
    std::unique_ptr<StatusFile> m_status;
};

}  // namespace

int runInputs(const Options& options, InputRunner run)
{
    Options base = options;
    std::vector<std::string> inputs = std::move(base.operands);
    base.operands = {};
    if (!options.inputsFrom.empty()) {
        if (options.inputsFrom == "-" && std::count(inputs.begin(), inputs.end(), "-"))
            throw UserError("--inputs-from -", "cannot be given with the INPUT -: both would "
                                               "read standard input");
        for (std::string& input : inputsFrom(options.inputsFrom))
            inputs.push_back(std::move(input));
    }
    // The built-in scene, or the frames of one sequence: one run, named as given.
    const bool one = inputs.empty() || (options.inputsFrom.empty() && isImageSequence(inputs));
    const bool many = (!one && inputs.size() > 1) || !options.inputsFrom.empty() ||
                      !options.status.empty() || options.skipExisting;
    if (one) {
        if (inputs.empty() && many)
            throw UserError(options.skipExisting ? "--skip-existing" : "--status",
                            "needs an INPUT: the built-in sequence is one run");
        base.operands = std::move(inputs);
        if (!many) {
            checkDistinctOutputs({base});
            run(base, {});
            return 0;
        }
        return Batch(base, {base}).run(run);
    }
    std::vector<Options> runs = runsFor(base, inputs);
    if (!many) {
        checkDistinctOutputs(runs);
        createFolders(base, runs.front());
        run(runs.front(), {});
        return 0;
    }
    return Batch(base, std::move(runs)).run(run);
}

}  // namespace zamcv
