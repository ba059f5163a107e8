"""zamcv info: what each video holds, against ffprobe's reading of the same
files, and one line for an input it cannot open."""

import json
import os
import subprocess

from zamcv_cli import case, main, needs_ffmpeg

# (file, ffmpeg's output options): containers with and without a frame count,
# a whole and an NTSC rate.
VIDEOS = [
    ("ntsc.mp4", ["-r", "30000/1001", "-c:v", "mpeg4"]),
    ("whole.avi", ["-r", "25", "-c:v", "mjpeg"]),
    ("ntsc.mkv", ["-r", "30000/1001", "-c:v", "mpeg4"]),
    ("fast.mov", ["-r", "60", "-c:v", "mpeg4"]),
]


def make_videos(work):
    paths = []
    for name, options in VIDEOS:
        path = os.path.join(work, name)
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=96x64:rate=30", "-frames:v", "12", *options, path],
                       check=True)
        paths.append(path)
    return paths


def ffprobe(path):
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "format=format_name,duration:stream=codec_name,width,height,"
                           "avg_frame_rate,nb_frames", "-of", "json", path],
                          capture_output=True, text=True, check=True)
    probed = json.loads(done.stdout)
    return probed["format"], probed["streams"][0]


@case
@needs_ffmpeg
def json_equals_what_ffprobe_reads(tools, work):
    paths = make_videos(work)
    code, stdout, stderr = tools.run("info", "--json", *paths)
    assert code == 0, stderr
    document = json.loads(stdout)
    assert [each["input"] for each in document["inputs"]] == paths
    for path, ours in zip(paths, document["inputs"]):
        container, stream = ffprobe(path)
        name = os.path.basename(path)
        assert ours["container"] == container["format_name"], name
        assert (ours["codec"], ours["width"], ours["height"]) == \
            (stream["codec_name"], stream["width"], stream["height"]), name
        num, den = map(int, stream["avg_frame_rate"].split("/"))
        assert ours["frame_rate"] == stream["avg_frame_rate"], (name, ours["frame_rate"])
        assert abs(ours["fps"] - num / den) < 1e-6, name
        assert ours.get("frames") == (int(stream["nb_frames"]) if "nb_frames" in stream else None), name
        assert abs(ours["duration"] - float(container["duration"])) < 1e-3, name
        assert ours["live"] is False


@case
@needs_ffmpeg
def text_names_every_field_and_bad_inputs_fail_in_one_line(tools, work):
    paths = make_videos(work)
    code, stdout, stderr = tools.run("info", paths[0])
    assert code == 0, stderr
    for label in ("container", "codec", "size  ", "frame rate  30000/1001 (29.97", "frames",
                  "duration", "live        no"):
        assert label in stdout, (label, stdout)
    notes = os.path.join(work, "notes.txt")
    with open(notes, "w") as text:
        text.write("no video here\n")
    pipe = os.path.join(work, "pipe.mp4")
    os.mkfifo(pipe)
    for bad, named in ((notes, "notes.txt"), (pipe, "is not a regular file"),
                       (os.path.join(work, "missing.mp4"), "missing.mp4")):
        code, stdout, stderr = tools.run("info", paths[0], bad)
        assert (code, stdout) == (2, ""), (bad, code, stdout)
        assert len(stderr.splitlines()) == 1 and named in stderr, stderr


def first_step(tracks):
    """The time of frame 1 in a tracks file: one frame period."""
    with open(tracks) as rows:
        for line in rows.read().splitlines()[1:]:
            fields = line.split(",")
            if fields[1] == "1":
                return float(fields[2])
    raise AssertionError("no frame 1 in " + tracks)


@case
@needs_ffmpeg
def takes_every_input_track_takes_with_its_frame_count_and_rate(tools, work):
    folder = os.path.join(work, "frames")
    os.mkdir(folder)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25",
                    "-frames:v", "7", os.path.join(folder, "f%03d.png")], check=True)
    inputs = [folder, os.path.join(folder, "f%03d.png"), *make_videos(work)]
    for one in inputs:
        code, stdout, stderr = tools.run("info", "--json", one)
        assert code == 0, (one, stderr)
        described = json.loads(stdout)["inputs"][0]
        tracks = os.path.join(work, "tracks.csv")
        code, stdout, stderr = tools.run("track", one, "--json", "--tracks", tracks)
        assert code == 0, (one, stderr)
        tracked = json.loads(stdout)
        assert (described["width"], described["height"]) == (tracked["width"], tracked["height"])
        if "frames" in described:
            assert described["frames"] == tracked["frames"], (one, described, tracked["frames"])
        assert abs(first_step(tracks) - 1 / described["fps"]) < 1e-3, (one, described)
    # One image is no sequence for track, but is described as one frame timed as track
    # times images.
    code, stdout, stderr = tools.run("info", "--json", os.path.join(folder, "f001.png"))
    assert code == 0, stderr
    described = json.loads(stdout)["inputs"][0]
    assert (described["frames"], described["frame_rate"], described["codec"]) == (1, "10/1", "png")
    assert (described["width"], described["height"]) == (96, 64)


if __name__ == "__main__":
    main()
