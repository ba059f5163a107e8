"""zamcv track --start, --duration and --frames as a user runs them: the tracks'
time column is ffprobe's frame times on the same file, the frames counted are
ffmpeg's for -ss, -t and -frames:v, the JSON records the range, a start after
the end fails in one line with nothing written, and image sequences and the
built-in scene take the range at 10 frames a second."""

import csv
import json
import os
import shutil
import subprocess

from zamcv_cli import SKIPPED, blocks, case, main, shifted, write_pgm

# (file, ffmpeg's output options): every frame a key frame, key frames every
# 25 with B-frames, a variable rate (a 0.5 s gap after frame 10), and MPEG-TS,
# whose clock starts at 1.4 s (H.264 there too, which every build decodes).
H264 = ["-c:v", "libx264", "-g", "25", "-bf", "2", "-pix_fmt", "yuv420p"]
VIDEOS = [
    ("every_key.avi", ["-c:v", "mjpeg"]),
    ("gop25.mp4", H264),
    ("variable.mp4", ["-vf", "setpts='N/25/TB+if(gt(N,10),0.5/TB,0)'", "-fps_mode", "passthrough",
                      *H264]),
    ("late_start.ts", [*H264, "-f", "mpegts"]),
]

# (--start, --duration, --frames); None: not given.
RANGES = [
    ("1.3", None, None),
    ("0:00.5", "1", None),
    (None, "0.9", "12"),
    ("1", "2", "5"),
]


def have_ffmpeg():
    return shutil.which("ffmpeg") and shutil.which("ffprobe")


def make_video(work, name, options):
    path = os.path.join(work, name)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=128x96:rate=25:duration=3", *options, path], check=True)
    return path


def ffprobe_times(path):
    """Every frame's time from the container's start, as ffprobe reads them."""
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                           "frame=best_effort_timestamp_time:format=start_time", "-of", "json",
                           path], capture_output=True, text=True, check=True)
    probed = json.loads(done.stdout)
    start = float(probed["format"].get("start_time", 0))
    return [float(frame["best_effort_timestamp_time"]) - start for frame in probed["frames"]]


def ffmpeg_count(path, start, duration, frames):
    """How many frames ffmpeg decodes with -ss, -t and -frames:v."""
    inputs = [*(["-ss", start] if start else []), *(["-t", duration] if duration else [])]
    outputs = ["-frames:v", frames] if frames else []
    done = subprocess.run(["ffmpeg", "-v", "error", *inputs, "-i", path, *outputs, "-fps_mode",
                           "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                          capture_output=True, check=True)
    return len(done.stdout) // (128 * 96)


def range_options(start, duration, frames):
    return [*(["--start", start] if start else []), *(["--duration", duration] if duration else []),
            *(["--frames", frames] if frames else [])]


def seconds_of(time):
    """Seconds of a TIME: "1.5", "0:01.5"."""
    seconds = 0.0
    for field in time.split(":"):
        seconds = seconds * 60 + float(field)
    return seconds


def frame_times(tracks_path):
    """{frame index: time} of a tracks file."""
    with open(tracks_path, newline="") as rows:
        return {int(row["frame"]): float(row["time"]) for row in csv.DictReader(rows)}


@case
def time_column_is_ffprobes_and_the_frames_are_ffmpegs(tools, work):
    if not have_ffmpeg():
        print("skipped: no ffmpeg")
        return SKIPPED
    tracks = os.path.join(work, "tracks.csv")
    for name, options in VIDEOS:
        path = make_video(work, name, options)
        probed = ffprobe_times(path)
        for start, duration, frames in RANGES:
            given = range_options(start, duration, frames)
            what = f"{name} {' '.join(given)}"
            code, stdout, stderr = tools.run("track", path, *given, "--tracks", tracks, "--json")
            assert code == 0, (what, stderr)
            summary = json.loads(stdout)
            times = frame_times(tracks)
            assert sorted(times) == list(range(summary["frames"])), (what, sorted(times))
            assert summary["frames"] == ffmpeg_count(path, start, duration, frames), what
            # The frames tracked are consecutive frames of ffprobe's list.
            first = min(range(len(probed)), key=lambda i: abs(probed[i] - times[0]))
            for index, time in times.items():
                assert abs(time - probed[first + index]) < 1e-6, (what, index, time)
            # Never a frame before the start; the first after it where the
            # container seeks exactly (MPEG-TS, like ffmpeg, may start later).
            if start:
                at = seconds_of(start)
                assert probed[first] >= at - 1e-6, (what, first)
                assert first == 0 or probed[first - 1] < at or name.endswith(".ts"), (what, first)
            assert summary["range"] == {
                "start": seconds_of(start) if start else None,
                "duration": float(duration) if duration else None,
                "frames": int(frames) if frames else None,
                "first_time": summary["range"]["first_time"],
                "last_time": summary["range"]["last_time"]}, (what, summary["range"])
            assert abs(summary["range"]["first_time"] - times[0]) < 1e-6, what
            assert abs(summary["range"]["last_time"] - times[len(times) - 1]) < 1e-6, what


@case
def a_start_after_the_end_fails_in_one_line_and_writes_nothing(tools, work):
    video = os.path.join(work, "short.avi")
    tools.video(video, 10, 96, 64)  # 0.4 s at 25 frames a second
    out, tracks = os.path.join(work, "out.mp4"), os.path.join(work, "tracks.csv")
    for start in ("0.4", "0:10", "3600"):
        code, stdout, stderr = tools.run("track", video, "--start", start, "-o", out,
                                         "--tracks", tracks)
        assert code == 2 and stdout == "", (start, code, stdout, stderr)
        assert stderr.count("\n") == 1 and "starts after the end" in stderr, stderr
        assert "0.400 s" in stderr, stderr
        assert sorted(os.listdir(work)) == ["short.avi"], os.listdir(work)


@case
def image_sequences_and_the_built_in_scene_are_timed_at_ten_frames_a_second(tools, work):
    scene = blocks(160, 120, seed=3, block=6)
    folder = os.path.join(work, "frames")
    os.mkdir(folder)
    for i in range(8):
        write_pgm(os.path.join(folder, f"f{i}.pgm"), shifted(scene, i, i // 2, 120, 90))
    tracks = os.path.join(work, "tracks.csv")
    # (input, range options, the times of the frames tracked)
    runs = [
        ([folder], ["--start", "0.25", "--frames", "2"], [0.3, 0.4]),  # 2.5 ticks round to 3
        ([folder], ["--start", "0.5"], [0.5, 0.6, 0.7]),
        ([folder], ["--duration", "0.25"], [0, 0.1, 0.2]),
        ([], ["--frames", "4"], [0, 0.1, 0.2, 0.3]),
        ([], ["--duration", "0:00.5", "--frames", "9"], [0, 0.1, 0.2, 0.3, 0.4]),
    ]
    for inputs, options, expected in runs:
        code, stdout, stderr = tools.run("track", *inputs, *options, "--tracks", tracks, "--json")
        assert code == 0, (options, stderr)
        times = frame_times(tracks)
        assert [times[i] for i in sorted(times)] == expected, (options, times)
        assert json.loads(stdout)["frames"] == len(expected), options
    code, _, stderr = tools.run("track", folder, "--start", "0.8")
    assert code == 2 and "starts after the end (its duration is 0.800 s)" in stderr, stderr
    code, _, stderr = tools.run("track", "--start", "1")
    assert code == 2 and stderr.count("\n") == 1 and "--start" in stderr, stderr


if __name__ == "__main__":
    main()
