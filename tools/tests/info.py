"""zamcv info: what each video holds, against ffprobe's reading of the same
files, and one line for an input it cannot open."""

import json
import os
import subprocess

from zamcv_cli import SKIPPED, case, main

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


def have_ffmpeg(tools):
    return not tools.windows and subprocess.run(["ffprobe", "-version"],
                                                capture_output=True).returncode == 0


@case
def json_equals_what_ffprobe_reads(tools, work):
    if not have_ffmpeg(tools):
        print("skipped: no ffmpeg beside this build")
        return SKIPPED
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
def text_names_every_field_and_bad_inputs_fail_in_one_line(tools, work):
    if not have_ffmpeg(tools):
        print("skipped: no ffmpeg beside this build")
        return SKIPPED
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


if __name__ == "__main__":
    main()
