// Info: zamcv info, what each input video holds as its container and codec
// say, printed as text or as one JSON object.
#include "commands/Commands.h"

#include "cli/Console.h"
#include "input/LiveInput.h"
#include "input/VideoFile.h"
#include "output/Json.h"

#include <iostream>
#include <sstream>

namespace zamcv {

namespace {

// An input with what its reader found in it.
struct Described
{
    std::string input;  // as given
    video::VideoInfo info;
    bool live;          // no known end: frames and duration are not given
};

// Every input opened before anything is printed: one that fails ends the
// command with its one line.
std::vector<Described> describeAll(const std::vector<std::string>& inputs, double timeoutSeconds)
{
    std::vector<Described> all;
    for (const std::string& input : inputs) {
        const bool live = liveInputOf(input).has_value();
        all.push_back({input, openVideoReader(input, timeoutSeconds).info(), live});
    }
    return all;
}

std::string rateText(video::Rational rate)
{
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string inputJson(const Described& one)
{
    const video::VideoInfo& info = one.info;
    JsonObject object;
    object.add("input", shownInput(one.input))
        .add("container", info.container)
        .add("codec", info.codec)
        .add("width", info.width)
        .add("height", info.height);
    if (info.frameRate.num > 0)
        object.add("frame_rate", rateText(info.frameRate)).add("fps", info.frameRate.value());
    if (info.frameCount > 0 && !one.live)
        object.add("frames", static_cast<long long>(info.frameCount));
    if (info.duration > 0 && !one.live)
        object.add("duration", info.duration);
    return object.add("live", one.live).text();
}

void printJson(const std::vector<Described>& all)
{
    std::string list = "[";
    for (std::size_t i = 0; i < all.size(); ++i)
        list += (i ? ", " : "") + inputJson(all[i]);
    std::cout << JsonObject()
                     .add("version", jsonVersion)
                     .add("command", "info")
                     .addJson("inputs", list + "]")
                     .text()
              << "\n";
}

void printText(const Described& one)
{
    const video::VideoInfo& info = one.info;
    std::ostringstream out;
    out << shownName(shownInput(one.input)) << "\n";
    out << "  container   " << info.container << "\n";
    out << "  codec       " << info.codec << "\n";
    out << "  size        " << info.width << "x" << info.height << "\n";
    if (info.frameRate.num > 0)
        out << "  frame rate  " << rateText(info.frameRate) << " (" << info.frameRate.value()
            << " fps)\n";
    if (info.frameCount > 0 && !one.live)
        out << "  frames      " << info.frameCount << "\n";
    if (info.duration > 0 && !one.live)
        out << "  duration    " << info.duration << " s\n";
    out << "  live        " << (one.live ? "yes: no known end" : "no") << "\n";
    std::cout << out.str();
}

}  // namespace

int runInfo(const Options& options)
{
    const std::vector<Described> all = describeAll(options.operands, options.timeout);
    if (options.json) {
        printJson(all);
        return 0;
    }
    for (const Described& one : all)
        printText(one);
    return 0;
}

}  // namespace zamcv
