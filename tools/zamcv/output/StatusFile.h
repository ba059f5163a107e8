// StatusFile: the --status file of zamcv track, one JSON object per input,
// written and flushed as each input ends, so that a run stopped or killed
// still tells which inputs ended and how:
//
//   {"input": "v/a.mp4", "state": "done", "reason": null, "outputs": ["out/v/a.csv"], "frames":
//   600, "truncated": false}
//   {"input": "v/b.mp4", "state": "failed", "reason": "v/b.mp4: ...", "outputs": [], "frames":
//   null, "truncated": null}
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zamcv {

struct InputStatus
{
    std::string input;                 // as given
    const char* state;                 // "done", "failed" or "skipped"
    std::string reason;                // why it failed or was skipped, a shortfall; or empty
    std::vector<std::string> outputs;  // the files it wrote, or that made it skipped
    std::optional<int> frames;         // tracked, when done
    std::optional<bool> truncated;     // whether the video ended early, when done
};

// The object as one line of JSON, without the line's end.
std::string jsonLineOf(const InputStatus& status);

class StatusFile
{
public:
    // Creates or empties the file; throws UserError naming `name` when it cannot.
    explicit StatusFile(const std::string& name);
    StatusFile(const StatusFile&) = delete;
    StatusFile& operator=(const StatusFile&) = delete;
    ~StatusFile();

    void add(const InputStatus& status);
    // Closes the file; throws UserError when a line could not be written.
    void finish();

private:
    std::string m_name;
    std::FILE* m_file;
    int m_error = 0;  // errno of the first write that failed
};

}  // namespace zamcv
