"""A video whose display matrix asks for a turn (a phone's rotate tag) is
tracked, drawn and reported as ffmpeg shows it, or as stored with
--no-autorotate; zamcv info gives the same sizes."""

import json
import os
import subprocess

from zamcv_cli import case, ffmpeg, main, needs_ffmpeg

STORED = (160, 96)  # width, height as the frames are stored


def tagged_video(work, rotate):
    """A video stored at STORED with a rotate tag, as a phone writes it."""
    plain = os.path.join(work, "plain.mp4")
    if not os.path.exists(plain):
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={STORED[0]}x{STORED[1]}:rate=10",
               "-frames:v", "6", "-c:v", "libx264", plain)
    path = os.path.join(work, f"rotate{rotate}.mp4")
    ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0", f"rotate={rotate}", path)
    return path


def psnr(a, b):
    done = subprocess.run(["compare", "-metric", "PSNR", a, b, "null:"], capture_output=True,
                          text=True)
    value = done.stderr.split()[0]
    return float("inf") if value == "inf" else float(value)


def size_of(path):
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=width,height", "-of", "csv=p=0", path],
                          capture_output=True, text=True, check=True)
    return tuple(int(n) for n in done.stdout.strip().split(","))


def first_frame_of_ours(tools, work, source, *options):
    """Our annotated first frame, with as little drawn on it as can be: one cross."""
    out = os.path.join(work, "ours.png")
    code, _, stderr = tools.run("track", source, "--frames", "1", "--max-corners", "1",
                                "--trail", "0", "--no-overlay", "-q", "-o", out, *options)
    assert code == 0, stderr
    return out


@case
@needs_ffmpeg
def turned_video_is_tracked_drawn_and_reported_as_ffmpeg_shows_it(tools, work):
    for rotate in (90, 180, 270):
        source = tagged_video(work, rotate)
        shown = os.path.join(work, "shown.png")
        ffmpeg("-i", source, "-frames:v", "1", shown)  # ffmpeg turns it by default
        turned = size_of(shown) != STORED
        assert turned == (rotate != 180), (rotate, size_of(shown))
        assert psnr(first_frame_of_ours(tools, work, source), shown) > 30, rotate

        video = os.path.join(work, f"out{rotate}.mkv")
        tracks = os.path.join(work, "tracks.csv")
        code, stdout, stderr = tools.run("track", source, "-o", video, "--tracks", tracks,
                                         "--json")
        assert code == 0, stderr
        summary = json.loads(stdout)
        width, height = (STORED[1], STORED[0]) if turned else STORED
        assert (summary["width"], summary["height"]) == (width, height), (rotate, summary)
        assert summary["rotation"] == summary["display_rotation"] != 0, summary
        assert size_of(video) == (width, height), rotate
        with open(tracks) as rows:
            points = [row.split(",") for row in rows.read().splitlines()[1:]]
        inside = [p for p in points if p[5] in ("new", "tracked")]
        assert inside and all(0 <= float(p[3]) < width and 0 <= float(p[4]) < height
                              for p in inside), rotate


@case
@needs_ffmpeg
def angle_that_is_no_quarter_turn_keeps_the_frames_as_stored(tools, work):
    for rotate in (45, 359, -90):
        source = tagged_video(work, rotate)
        code, stdout, stderr = tools.run("track", source, "--json", "-q")
        assert code == 0, stderr
        summary = json.loads(stdout)
        turned = (summary["width"], summary["height"]) != STORED
        # -90 is a quarter turn the other way: ffmpeg's 90 (stored as 270 less a full turn).
        assert turned == (rotate == -90), (rotate, summary)
        assert (summary["rotation"] == 0) == (rotate != -90), (rotate, summary)


@case
@needs_ffmpeg
def no_autorotate_keeps_the_frames_as_stored(tools, work):
    source = tagged_video(work, 90)
    stored = os.path.join(work, "stored.png")
    ffmpeg("-noautorotate", "-i", source, "-frames:v", "1", stored)
    assert size_of(stored) == STORED
    assert psnr(first_frame_of_ours(tools, work, source, "--no-autorotate"), stored) > 30
    code, stdout, stderr = tools.run("track", source, "--no-autorotate", "--json")
    assert code == 0, stderr
    summary = json.loads(stdout)
    assert (summary["width"], summary["height"], summary["rotation"]) == (*STORED, 0), summary
    assert summary["display_rotation"] != 0, summary


@case
@needs_ffmpeg
def info_gives_the_sizes_track_reads(tools, work):
    source = tagged_video(work, 90)
    for options, size, rotation in [([], STORED[::-1], 270), (["--no-autorotate"], STORED, 0)]:
        code, stdout, stderr = tools.run("info", "--json", *options, source)
        assert code == 0, stderr
        described = json.loads(stdout)["inputs"][0]
        assert (described["width"], described["height"]) == size, (options, described)
        assert (described["rotation"], described["display_rotation"]) == (rotation, 270)
        code, stdout, stderr = tools.run("track", "--json", *options, source)
        assert code == 0, stderr
        assert (json.loads(stdout)["width"], json.loads(stdout)["height"]) == size


if __name__ == "__main__":
    main()
