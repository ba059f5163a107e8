// Info: zamcv info, what each input holds, printed as text or as one JSON
// object: a video as its container and codec say, image frames as zamcv
// track reads them.
#include "commands/Commands.h"

#include "cli/Signals.h"
#include "commands/TrackRun.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "input/LiveInput.h"
#include "input/OpenInput.h"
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
    bool live;  // no known end: frames and duration are not given
};

// Image frames (a folder, a pattern, one image) as track reads them: at its
// rate for images, the size of the first frame, which is decoded.
video::VideoInfo imagesInfo(const std::string& input, const InputSettings& settings)
{
    const std::unique_ptr<FrameSource> frames = openImages(input, settings);
    const InputInfo& read = frames->info();
    const std::optional<Frame> first = frames->next();
    video::VideoInfo info;
    info.width = first->grey.roiWidth();
    info.height = first->grey.roiHeight();
    info.frameRate = read.frameRate;
    info.timeBase = read.timeBase;
    info.frameCount = read.frames;
    info.duration = read.frames / read.frameRate.value();
    info.codec = lowerExtension(read.files.front()).substr(1);
    info.container = "images";
    return info;
}

// Every input opened before anything is printed: one that fails ends the
// command with its one line.
std::vector<Described> describeAll(const Options& options)
{
    const InputSettings settings = inputSettingsOf(options);
    std::vector<Described> all;
    for (const std::string& input : options.operands) {
        const bool live = liveInputOf(input).has_value();
        if (!isVideoInput(input))
            all.push_back({input, imagesInfo(input, settings), false});
        else
            all.push_back(
                {input,
                 openVideoReader(input, settings.timeoutSeconds, settings.stop, settings.autorotate)
                     .info(),
                 live});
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
        .add("height", info.height)
        .add("display_rotation", info.displayRotation)
        .add("rotation", info.rotation);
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
    if (info.displayRotation != 0)
        out << "  rotation    " << info.displayRotation << " degrees clockwise, "
            << (info.rotation ? "size as shown" : "size as stored") << "\n";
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
    const std::vector<Described> all = describeAll(options);
    if (options.json) {
        printJson(all);
        return 0;
    }
    for (const Described& one : all)
        printText(one);
    return 0;
}

}  // namespace zamcv
