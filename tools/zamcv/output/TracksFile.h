// TracksFile: the --tracks file of zamcv track, every point of every frame as
// one row: track id, frame index, the frame's time in seconds, position, state,
// forward-backward error and alignment score.
//
//   id,frame,time,x,y,state,fb_error,score   (.csv)
//   0,0,0,113.5,42.25,new,,
//   0,1,0.04,114.759163,42.7425766,tracked,0.0213623047,0.993120551
//
// or one JSON object per line (.jsonl, any case) with the same fields, also
// on standard output. Rows come in frame order and, within a frame, in
// increasing id order. Positions have 9 significant digits, so that they
// read back as the very floats tracked. A file that holds the rows of many
// inputs has a first column more, input, the input as given.
#pragma once

#include "output/StagedFile.h"
#include "records/PointRecord.h"

#include <memory>
#include <string>

namespace zamcv {

// Where the rows go: a file, whose extension gives the format, or standard
// output, in the format asked for.
struct TracksTarget
{
    std::string path;  // the file's; empty for standard output
    bool standardOutput = false;
    bool jsonLines = false;  // of standard output
};

class TracksFile
{
public:
    // Throws UserError, before anything is written, for a file name that ends
    // in neither .csv nor .jsonl or that cannot be written as an output. The
    // rows go to a file in a folder of the run's own beside the file, which
    // finish() moves into place; destroyed before, it leaves nothing. On
    // standard output they go as they come. With an `input`, each row begins
    // with it.
    TracksFile(const TracksTarget& target, const Paths& inputs, const std::string& input = {});

    // The rows of one frame: a new point where it was found, a tracked point
    // where it was followed to, a lost point where it was last seen, a point
    // that left the frame where it went.
    void add(int frame, double time, const FramePoints& points);
    void finish();

private:
    void write(const std::string& rows);

    bool m_json;
    std::string m_input;  // the first field of every row, or empty without the column
    std::unique_ptr<StagedFile> m_file;  // none for standard output
    std::string m_rows;                  // a frame's rows, its room kept from frame to frame
};

}  // namespace zamcv
