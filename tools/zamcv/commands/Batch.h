// Batch: the inputs of one zamcv track call, each tracked on its own, N at a
// time, with output names made from templates (commands/OutputNames.h):
//
//   zamcv track --inputs-from list.txt --tracks 'out/{dir}/{stem}.csv' --status s.jsonl
//
// Every name is checked before any input is tracked. An input that fails
// stops no other; each ends with a line of --status, and the run with a line
// that counts them. The exit code is 0 when every input is done or skipped,
// 3 when some failed and some are done, 2 when none is done, and 128 + N when
// signal N stopped the run (the inputs done keep their outputs).
#pragma once

#include "cli/Options.h"

#include <string>

namespace zamcv {

// What the run of one input tells of it.
struct InputOutcome
{
    int frames = 0;
    std::string shortfall;  // why a video ended before the frames it declares, or empty
};

// What a run over many inputs asks of the run of one, beyond its options.
struct InputRole
{
    bool many = false;        // one input of many: --json marks its state
    bool alone = true;        // no other input runs meanwhile: a progress line, threads fitted
    std::string tracksInput;  // the input column of a tracks file of many inputs, or empty
};

typedef InputOutcome (*InputRunner)(const Options& options, const InputRole& role);

// Runs the inputs that `options` give: a single input (or a sequence of
// images) as a run of its own, whose failure throws; many each on its own,
// returning the exit code. Throws UserError, before any work, for a bad list
// or names that clash or leave their template's folder.
int runInputs(const Options& options, InputRunner run);

}  // namespace zamcv
