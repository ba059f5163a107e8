"""zamcv track: the built-in sequence, its JSON summary, a real sequence, and
each kind of annotated output."""

import json
import os
import subprocess

from zamcv_cli import (SKIPPED, blocks, case, main, png_pixels, png_size, shifted,
                       video_decoded, write_pgm)

# Mean distance of tracked points from the built-in scene's true motion.
ERROR_BOUND_PX = 0.1


@case
def builtin_default_writes_frame_sized_png_within_error_bound(tools, work):
    out = os.path.join(work, "demo.png")
    code, stdout, stderr = tools.run("track", "-o", out, "--json")
    assert code == 0, stderr
    summary = json.loads(stdout)
    assert png_size(out) == (summary["width"], summary["height"]), png_size(out)
    error = summary["tracking_error_px"]
    assert error["points"] > 0, error
    assert error["mean"] < ERROR_BOUND_PX, error


@case
def json_summary_parses_with_every_field(tools, work):
    code, stdout, stderr = tools.run("track", "--json", "--max-corners", "50", "--refine")
    assert code == 0, stderr
    summary = json.loads(stdout)
    for field in ("inputs", "width", "height", "frames", "first_corners", "corners_found",
                  "detections", "detection_frames", "tracked_per_frame", "lost_per_frame",
                  "survivors", "seconds", "frames_per_second", "detection_ms",
                  "detection_ms_per_frame", "tracking_ms_per_frame", "tracking_error_px"):
        assert field in summary, field
    assert 0 < summary["first_corners"] <= 50, summary
    assert len(summary["tracked_per_frame"]) == summary["frames"] - 1, summary
    assert summary["inputs"] == [], "the built-in scene has no input path"


@case
def tree_sequence_keeps_most_points_through_twelve_frames(tools, work):
    tree = tools.data_file("tree")
    if not tree:
        return SKIPPED
    # (options, least share kept): alignment also ends the points whose patch
    # changes as the camera moves past the tree (parallax).
    for options, least in (([], 0.75), (["--no-align"], 0.8)):
        code, stdout, stderr = tools.run("track", tree, "--json", *options)
        assert code == 0, stderr
        summary = json.loads(stdout)
        assert summary["frames"] == 12, summary
        assert "tracking_error_px" not in summary, "only the built-in scene knows the truth"
        assert summary["survivors"] >= least * summary["first_corners"] > 0, (options, summary)


def mean_difference(a, b):
    """The mean absolute difference of two pictures' channel values."""
    total = sum(abs(p - q) for row_a, row_b in zip(a, b) for pa, pb in zip(row_a, row_b)
                for p, q in zip(pa, pb))
    return total / (len(a) * len(a[0]) * 3)


@case
def every_output_kind_holds_the_annotated_frames(tools, work):
    scene = blocks(140, 110, seed=3)
    frames = []
    for i in range(4):
        frames.append(os.path.join(work, f"in_{i}.pgm"))
        write_pgm(frames[-1], shifted(scene, i, i // 2, 120, 90))
    for name in ("frames", "last.png", "movie.avi"):
        code, _, stderr = tools.run("track", *frames, "-o", os.path.join(work, name))
        assert code == 0, f"{name}: {stderr}"

    names = sorted(os.listdir(os.path.join(work, "frames")))
    assert names == [f"frame_{i:04d}.png" for i in range(4)], names
    folder = [png_pixels(tools, work, os.path.join(work, "frames", name)) for name in names]
    for i, picture in enumerate(folder):
        assert len(picture) == 90 and len(picture[0]) == 120, f"frame {i}: size"
        assert any(r != g for row in picture for r, g, _ in row), f"frame {i}: no markers drawn"
    assert png_pixels(tools, work, os.path.join(work, "last.png")) == folder[-1], \
        "the image output is the folder's last frame"

    # MJPEG is lossy (most on these sharp blocks): each video frame is close to
    # its own frame, and much closer than to any other.
    video = video_decoded(tools, work, os.path.join(work, "movie.avi"))
    assert len(video) == 4, f"{len(video)} video frames"
    for i, picture in enumerate(video):
        differences = [mean_difference(picture, other) for other in folder]
        others = differences[:i] + differences[i + 1:]
        assert differences[i] < 10 and differences[i] < min(others) / 2, \
            f"video frame {i}: {differences}"


def probe(path):
    """The first video stream's codec, frame rate and frames counted by decoding."""
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                           "-show_entries", "stream=codec_name,r_frame_rate,nb_read_frames",
                           "-of", "json", path], capture_output=True, text=True, check=True)
    stream = json.loads(done.stdout)["streams"][0]
    return stream["codec_name"], stream["r_frame_rate"], int(stream["nb_read_frames"])


def decode_errors(path):
    done = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"],
                          capture_output=True, text=True)
    return done.stdout + done.stderr


@case
def video_output_keeps_the_exact_rate_and_every_frame_and_decodes_cleanly(tools, work):
    clip = os.path.join(work, "ntsc.avi")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=320x240:rate=30000/1001", "-frames:v", "45", "-c:v", "mjpeg",
                    clip], check=True)
    # (output, options, codecs it may hold, rate)
    cases = [("movie.avi", [], ("mjpeg",), "30000/1001"),
             ("movie.mp4", [], ("h264", "mpeg4"), "30000/1001"),
             ("faster.avi", ["--fps", "12.5"], ("mjpeg",), "25/2"),
             ("faster.mp4", ["--fps", "29.97"], ("h264", "mpeg4"), "2997/100")]
    failures = []
    for name, options, codecs, rate in cases:
        out = os.path.join(work, name)
        code, _, stderr = tools.run("track", clip, "-o", out, *options)
        assert code == 0, f"{name}: {stderr}"
        codec, frame_rate, frames = probe(out)
        if codec not in codecs or frame_rate != rate or frames != 45:
            failures.append(f"{name}: {codec} at {frame_rate}, {frames} frames")
        if codec == "mpeg4" and not ("MPEG-4 Part 2" in stderr and stderr.count("\n") == 1):
            failures.append(f"{name}: written as MPEG-4 Part 2 without one note: {stderr!r}")
        if errors := decode_errors(out):
            failures.append(f"{name}: decodes with errors: {errors!r}")
    assert not failures, "\n".join(failures)


@case
def h264_mp4_input_is_read_with_every_frame(tools, work):
    clip = os.path.join(work, "clip.mp4")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=320x240:rate=25", "-frames:v", "20", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", clip], check=True)
    code, stdout, stderr = tools.run("track", clip, "--json")
    assert code == 0, stderr
    summary = json.loads(stdout)
    assert (summary["frames"], summary["width"], summary["height"]) == (20, 320, 240), summary
    assert summary["first_corners"] > 0, summary


if __name__ == "__main__":
    main()
