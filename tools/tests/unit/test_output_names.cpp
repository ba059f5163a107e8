// Output names of many inputs: the fields filled in, and the names refused.
#include "commands/OutputNames.h"
#include "detail/UserError.h"

#include <gtest/gtest.h>

namespace zamcv {
namespace {

// Each row is expanded on its own and compared as exact text. An absolute input folder loses its
// leading slash, and a bare file name or a stream address gives "." for {dir}. A ".." typed in the
// pattern itself is kept.
TEST(OutputNames, FieldsAreFilledFromTheInputAndIndexIsPaddedToTheCount)
{
    const struct
    {
        const char* name;
        const char* input;
        // The padding follows the digits of count, not of the last index: 999 of 1000 gives 0999,
        // while 3 of 9 stays 3.
        std::size_t index, count;
        const char* filled;
    } cases[] = {
        {"out/{stem}.csv", "clips/a.mp4", 0, 1, "out/a.csv"},
        {"out/{dir}/{stem}.csv", "v/a/same.mp4", 0, 2, "out/v/a/same.csv"},
        {"out/{dir}/{stem}.csv", "/data/v/a.mp4", 0, 2, "out/data/v/a.csv"},
        {"out/{dir}/{stem}.csv", "a.mp4", 0, 2, "out/./a.csv"},
        {"out/{dir}/{stem}/", "frames/a/", 0, 2, "out/frames/a/"},
        {"out/{dir}_{stem}.csv", "rtsp://cam/1", 0, 2, "out/._1.csv"},
        {"out/{index}.csv", "a.mp4", 7, 10, "out/07.csv"},
        {"out/{index}.csv", "a.mp4", 999, 1000, "out/0999.csv"},
        {"out/{index}.csv", "a.mp4", 3, 9, "out/3.csv"},
        {"out/{stem}{stem}.csv", "a.mp4", 0, 1, "out/aa.csv"},
        {"../out/{stem}.csv", "a.mp4", 0, 1, "../out/a.csv"},
        {"out/{index}/../{stem}.csv", "a.mp4", 0, 1, "out/0/../a.csv"},
        {"out/all.csv", "../../a.mp4", 0, 5, "out/all.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filledName(c.name, c.input, c.index, c.count), c.filled) << c.name << " " << c.input;
}

// Here the ".." comes from the input: a/../../b.mp4 has the folder a/../.., which climbs above the
// starting folder. Without their extension, "..avi" and "...avi" leave only "." and "..", which
// name folders.
TEST(OutputNames, NamesThatLeaveTheirFolderOrHaveNoStemAreRefused)
{
    const struct
    {
        const char* name;
        const char* input;
        const char* message;  // a part of it
    } cases[] = {
        {"out/{dir}/{stem}.csv", "../x/a.mp4", "outside out"},
        {"{dir}/{stem}.csv", "a/../../b.mp4", "outside ."},
        {"/tmp/o/{dir}/t.csv", "../../etc/a.mp4", "outside /tmp/o"},
        {"out/{stem}/t.csv", "...avi", "gives no {stem}"},
        {"out/{stem}/t.csv", "..avi", "gives no {stem}"},
        {"out/{stem}.csv", "http://h/file/...mkv", "gives no {stem}"},
    };
    for (const auto& c : cases) {
        try {
            filledName(c.name, c.input, 0, 1);
            // This records a failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << c.name << " " << c.input << ": accepted";
        } catch (const UserError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace zamcv
