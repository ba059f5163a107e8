"""zamcv's command-line conventions and input forms: --version, --opt=value and
--, -q, help COMMAND, folders in natural order, frame patterns, the frame rate
and codec of video output, a video that ends early, and the overlapped and
in-line runs giving exactly the sequential run's results."""

import json
import os
import re
import shutil
import subprocess

from zamcv_cli import blocks, case, main, shifted, write_pgm

# Summary fields that measure time and so differ from run to run.
TIMINGS = ("detection_ms_per_frame", "tracking_ms_per_frame", "detection_ms", "seconds",
           "frames_per_second")


def frames_in(work, folder, names):
    """Writes frames of one scene, each shifted a little more, under `names`."""
    scene = blocks(160, 130, seed=9)
    os.makedirs(os.path.join(work, folder), exist_ok=True)
    paths = []
    for i, name in enumerate(names):
        paths.append(os.path.join(work, folder, name))
        write_pgm(paths[-1], shifted(scene, i, i // 2, 120, 90))
    return paths


def summary_of(stdout):
    summary = json.loads(stdout)
    for field in TIMINGS:
        summary.pop(field)
    return summary


def folder_bytes(folder):
    contents = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as frame:
            contents[name] = frame.read()
    return contents


@case
def version_names_tool_library_opencv_and_ffmpeg(tools, work):
    outputs = set()
    for args in (["--version"], ["track", "--version"], ["match", "--version", "x.png"]):
        code, stdout, stderr = tools.run(*args)
        assert code == 0 and not stderr, (args, code, stderr)
        lines = stdout.splitlines()
        assert len(lines) == 4, stdout
        assert re.fullmatch(r"zamcv \d+\.\d+\.\d+", lines[0]), lines
        assert re.fullmatch(r"ZamOpenCVTools \d+\.\d+\.\d+", lines[1]), lines
        assert re.fullmatch(r"OpenCV \d+\.\d+\.\d+.*", lines[2]), lines
        libraries = r"libavformat \S+, libavcodec \S+, libswscale \S+, libavutil \S+"
        assert re.fullmatch(rf"FFmpeg \S+ \({libraries}(, libavdevice \S+)?\)", lines[3]), lines
        outputs.add(stdout)
    assert len(outputs) == 1, outputs
    # The versions loaded, as FFmpeg's own ffprobe (on the same libraries) says them.
    if not tools.windows and shutil.which("ffprobe"):
        probe = subprocess.run(["ffprobe", "-version"], capture_output=True, text=True).stdout
        for name, major, minor, micro in re.findall(
                r"^(lib\w+)\s+(\d+)\.\s*(\d+)\.\s*(\d+) /", probe, re.MULTILINE):
            if name in lines[3]:
                assert f"{name} {major}.{minor}.{micro}" in lines[3], (probe, lines[3])


@case
def options_take_equals_and_double_dash_ends_them(tools, work):
    frames = frames_in(work, ".", ["-a.pgm", "b.pgm", "c.pgm"])
    spaced = tools.run("track", "--max-corners", "30", "--window", "7", "--json", "--", *frames)
    joined = tools.run("track", "--max-corners=30", "--window=7", "--json", "--", *frames)
    assert spaced[0] == 0 and joined[0] == 0, (spaced[2], joined[2])
    assert summary_of(spaced[1]) == summary_of(joined[1])
    assert summary_of(spaced[1])["first_corners"] <= 30
    # After --, even --help is a file name.
    code, _, stderr = tools.run("corners", "--", "--help")
    assert code == 2 and "--help: no such file" in stderr, stderr


@case
def help_command_is_command_help(tools, work):
    for command in tools.commands():
        assert tools.run("help", command) == tools.run(command, "--help"), command
    assert tools.run("help") == tools.run("--help")


@case
def quiet_prints_only_json(tools, work):
    image = frames_in(work, ".", ["a.pgm"])[0]
    for args in (["track", "-q"], ["corners", image, "--quiet"],
                 ["match", image, image, "-q"]):
        code, stdout, stderr = tools.run(*args)
        assert (code, stdout, stderr) == (0, "", ""), (args, code, stdout, stderr)
    code, stdout, _ = tools.run("track", "-q", "--json")
    assert code == 0 and json.loads(stdout)["frames"] > 0


@case
def folders_read_in_natural_order_and_patterns_from_where_their_files_start(tools, work):
    # Frame i shifted by i pixels: plain name order would jump f1, f10, f11, f2.
    names = [f"f{i}.pgm" for i in range(1, 13)]
    natural = frames_in(work, "seq", names)
    runs = {
        "list": natural,
        "folder": [os.path.join(work, "seq")],
        "pattern": [os.path.join(work, "seq", "f%d.pgm")],
    }
    # Numbered from 0, the first index tried; from 3, found by trying 0 to 4;
    # from 5, found only when told.
    frames_in(work, "padded", [f"frame_{i:04d}.png" for i in range(12)])
    runs["padded pattern"] = [os.path.join(work, "padded", "frame_%04d.png")]
    frames_in(work, "from3", [f"img{i:03d}.png" for i in range(3, 15)])
    runs["pattern from 3"] = [os.path.join(work, "from3", "img%03d.png")]
    frames_in(work, "from5", [f"100%_{i}.png" for i in range(5, 17)])
    runs["pattern from 5"] = [os.path.join(work, "from5", "100%%_%u.png"), "--start-number=5"]
    results = {}
    for name, inputs in runs.items():
        out = os.path.join(work, "out_" + name.replace(" ", "_"))
        code, stdout, stderr = tools.run("track", *inputs, "--json", "-o", out)
        assert code == 0, f"{name}: {stderr}"
        results[name] = (summary_of(stdout)["tracked_per_frame"], folder_bytes(out))
    assert len(results["list"][1]) == 12
    for name, result in results.items():
        assert result == results["list"], f"{name} differs from the frames in natural order"
    code, stdout, _ = tools.run("track", *sorted(natural), "--json")
    assert summary_of(stdout)["tracked_per_frame"] != results["list"][0], "order made no difference"


@case
def video_output_keeps_frame_rate_and_writes_h264(tools, work):
    clip = os.path.join(work, "clip.avi")
    tools.video(clip, 8, 160, 120, fps=17)
    frames = frames_in(work, "seq", ["a.pgm", "b.pgm", "c.pgm"])
    # (inputs, options, output, expected frame rate)
    cases = [([clip], [], "kept.avi", "17/1"), ([clip], [], "kept.mp4", "17/1"),
             ([clip], [], "kept.mkv", "17/1"), ([clip], [], "kept.MOV", "17/1"),
             (frames, [], "images.avi", "10/1"), (frames, ["--fps=24"], "given.mp4", "24/1")]
    if not tools.windows:
        # Windows' FFmpeg is built without the VP8/VP9 encoders.
        cases.append(([clip], [], "kept.webm", "17/1"))
    for inputs, options, name, rate in cases:
        out = os.path.join(work, name)
        code, _, stderr = tools.run("track", *inputs, *options, "-o", out)
        assert code == 0, f"{name}: {stderr}"
        info = tools.video_info(out)
        assert info["rate"] == rate, (name, info)
        assert info["frames"] == (8 if inputs == [clip] else 3), (name, info)
        if name.endswith(".mp4"):
            # H.264, or MPEG-4 Part 2 where FFmpeg has no H.264 encoder, said in one note.
            assert info["codec"] in ("h264", "mpeg4"), (name, info)
            assert ("MPEG-4 Part 2" in stderr) == (info["codec"] == "mpeg4"), stderr


@case
def video_ending_early_warns_in_one_line(tools, work):
    whole = os.path.join(work, "whole.avi")
    tools.video(whole, 20, 160, 120)
    cut = os.path.join(work, "cut.avi")
    with open(whole, "rb") as source, open(cut, "wb") as target:
        data = source.read()
        target.write(data[:len(data) * 3 // 20])
    code, stdout, stderr = tools.run("track", cut, "--json")
    assert code == 0, stderr
    frames = json.loads(stdout)["frames"]
    assert 0 < frames < 20, frames
    assert stderr.count("\n") == 1 and f"after {frames} of the 20 frames" in stderr, stderr


@case
def overlapped_in_line_and_sequential_runs_give_the_same_results(tools, work):
    # Overlapped, frames are drawn on two threads or more whatever the machine;
    # the report takes each picture as it is drawn, so it draws in line.
    clip = os.path.join(work, "clip.avi")
    tools.video(clip, 40, 320, 240)
    results = {}
    modes = {"overlapped": [], "in_line": ["--report", os.path.join(work, "report.html")],
             "sequential": ["--sequential"]}
    for mode, flags in modes.items():
        outputs = {}
        for name in ("frames", "movie.avi", "movie.mp4"):
            out = os.path.join(work, mode + "_" + name)
            tracks = os.path.join(work, mode + "_" + name + ".csv")
            code, stdout, stderr = tools.run("track", clip, *flags, "--refine", "--json", "-o", out,
                                             "--tracks", tracks)
            assert code == 0, f"{mode} {name}: {stderr}"
            summary = summary_of(stdout)
            assert summary.pop("output") == out
            assert summary.pop("tracks_file") == tracks
            with open(tracks, "rb") as rows:
                outputs[name] = (summary, folder_bytes(out) if name == "frames" else
                                 open(out, "rb").read(), rows.read())
        results[mode] = outputs
    assert len(results["sequential"]["frames"][1]) == 40
    for mode in ("overlapped", "in_line"):
        for name in ("frames", "movie.avi", "movie.mp4"):
            assert results[mode][name] == results["sequential"][name], (mode, name)


if __name__ == "__main__":
    main()
