"""zamcv track: the built-in sequence, its JSON summary, a real sequence, and
each kind of annotated output."""

import json
import os

from zamcv_cli import SKIPPED, blocks, case, main, png_size, shifted, write_pgm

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
    code, stdout, stderr = tools.run("track", tree, "--json")
    assert code == 0, stderr
    summary = json.loads(stdout)
    assert summary["frames"] == 12, summary
    assert "tracking_error_px" not in summary, "only the built-in scene knows the truth"
    assert summary["survivors"] >= 0.8 * summary["first_corners"] > 0, summary


@case
def every_output_kind_holds_the_annotated_frames(tools, work):
    scene = blocks(140, 110, seed=3)
    frames = []
    for i in range(4):
        frames.append(os.path.join(work, f"in_{i}.pgm"))
        write_pgm(frames[-1], shifted(scene, i, i // 2, 120, 90))
    outputs = {
        "last.png": lambda path: png_size(path) == (120, 90),
        "frames": lambda path: sorted(os.listdir(path)) ==
                               [f"frame_{i:04d}.png" for i in range(4)],
        "movie.avi": lambda path: os.path.getsize(path) > 0,
    }
    for name, holds_frames in outputs.items():
        path = os.path.join(work, name)
        code, _, stderr = tools.run("track", *frames, "-o", path)
        assert code == 0, f"{name}: {stderr}"
        assert holds_frames(path), name


@case
def mp4_output_is_a_video_or_refused_in_one_line(tools, work):
    # Without FFmpeg (OpenCV on Windows) .mp4 cannot be written: one line
    # pointing at .avi, and no file left behind.
    path = os.path.join(work, "movie.mp4")
    code, _, stderr = tools.run("track", "-o", path)
    if code == 0:
        assert os.path.getsize(path) > 0, "empty video"
    else:
        assert code == 2, (code, stderr)
        assert stderr.count("\n") == 1 and ".avi" in stderr, stderr
        assert not os.path.exists(path), "refused output left behind"


if __name__ == "__main__":
    main()
