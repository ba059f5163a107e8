"""zamcv track's alignment, measured on frames moved by known homographies:
tracks stay within half a pixel where the flow alone drifts past one, through
a quarter turn with a 1.5x zoom, a covered patch ends its point as lost, a
point at the edge ends as left instead of lagging, and the score column and
the summary say what alignment did."""

import os

from truth import inside, read_truth, tracked_errors
from zamcv_cli import case, main, rows_of, tracked


def known_motion(tools, work, motion, frames, picture="-"):
    """The folder of frames: 320x240 of the generated texture, or a photo's
    own 640x480."""
    folder = os.path.join(work, f"{motion}-{os.path.basename(picture)}")
    os.makedirs(folder, exist_ok=True)
    size = [] if picture == "-" else ["640", "480"]
    tools.run_helper(tools.known_motion, motion, str(frames), folder, picture, *size)
    return folder


def pictures(tools):
    """The generated texture, and a photo where the data is present."""
    photo = tools.data_file("basketball1.png")
    return ["-"] + ([photo] if photo else [])


def worst(measured):
    return max((error for _, error, _, _ in measured), default=0)


@case
def aligned_tracks_stay_within_half_a_pixel_where_the_flow_alone_drifts_past_one(tools, work):
    # Turning and zooming a little a frame, in steady light and in light that
    # dims, lifts and ramps across the frame.
    failures = []
    for motion, frames in (("rotate-zoom", 48), ("light", 48)):
        for picture in pictures(tools):
            folder = known_motion(tools, work, motion, frames, picture)
            truth = read_truth(folder)
            aligned, _ = tracked(tools, work, [folder])
            flow, _ = tracked(tools, work, [folder], "--no-align", name="flow.csv")
            ours, theirs = tracked_errors(aligned, truth), tracked_errors(flow, truth)
            name = f"{motion} of {os.path.basename(picture)}"
            if not (ours and worst(ours) < 0.5):
                failures.append(f"{name}: worst error {worst(ours):.3f} px over {len(ours)} rows")
            if not worst(theirs) > 1:
                failures.append(f"{name}: the flow alone stays within {worst(theirs):.3f} px")
            if not len(ours) >= 0.6 * len(theirs):
                failures.append(f"{name}: {len(ours)} rows kept of the flow's {len(theirs)}")
    assert not failures, "\n".join(failures)


@case
def tracks_survive_a_quarter_turn_with_a_1_5x_zoom_without_drifting(tools, work):
    folder = known_motion(tools, work, "turn", 200)
    truth = read_truth(folder)
    text, summary = tracked(tools, work, [folder])
    measured = tracked_errors(text, truth)
    # Followed through all 200 frames from the first, within half a pixel.
    assert summary["survivors"] >= 0.3 * summary["first_corners"], summary
    assert worst(measured) < 0.5, worst(measured)
    flow, _ = tracked(tools, work, [folder], "--no-align", name="flow.csv")
    assert worst(tracked_errors(flow, truth)) > 1


def covered_rows(text, truth):
    """Tracked rows of scene points whose true place is under the occluder."""
    return [row for row, _, x, y in tracked_errors(text, truth)
            if inside(truth[int(row["frame"])][1], x, y, margin=-2)]


@case
def a_point_whose_patch_is_covered_ends_as_lost(tools, work):
    folder = known_motion(tools, work, "occluder", 40)
    truth = read_truth(folder)
    text, _ = tracked(tools, work, [folder])
    assert not covered_rows(text, truth), covered_rows(text, truth)[:3]
    # The points the occluder slid over ended as lost, where they were last seen.
    lost_under = [row for row in rows_of(text) if row["state"] == "lost" and
                  inside(truth[int(row["frame"])][1], float(row["x"]), float(row["y"]), 15)]
    assert len(lost_under) >= 5, lost_under
    flow, _ = tracked(tools, work, [folder], "--no-align", name="flow.csv")
    assert covered_rows(flow, truth), "the flow alone must follow some points under the occluder"


@case
def a_point_at_the_border_ends_as_left_instead_of_lagging(tools, work):
    # The view pans right by 3 px a frame: points leave at the left edge.
    folder = known_motion(tools, work, "border", 40)
    truth = read_truth(folder)
    text, summary = tracked(tools, work, [folder])
    assert sum(summary["left_per_frame"]) >= 5, summary
    near_edge = [error for row, error, x, _ in tracked_errors(text, truth) if x < 25]
    assert near_edge and max(near_edge) < 0.5, (len(near_edge), max(near_edge, default=0))
    # Each left row is the first where its patch would reach past the edge.
    for row in rows_of(text):
        if row["state"] == "left":
            assert float(row["x"]) < 16 + 3, row
    flow, _ = tracked(tools, work, [folder], "--no-align", name="flow.csv")
    assert max(error for row, error, x, _ in tracked_errors(flow, truth) if x < 25) > 0.5


@case
def scores_are_given_for_tracked_rows_only_and_only_with_alignment(tools, work):
    folder = known_motion(tools, work, "occluder", 20)
    for options, aligned in (([], True), (["--no-align"], False)):
        text, summary = tracked(tools, work, [folder], *options)
        scores = []
        for row in rows_of(text):
            assert (row["score"] != "") == (aligned and row["state"] == "tracked"), (options, row)
            if row["score"]:
                scores.append(float(row["score"]))
        if aligned:
            assert min(scores) >= summary["align"]["min_score"] == 0.9, min(scores)
            assert summary["align"]["template_px"] == 31
            mean = sum(scores) / len(scores)
            assert abs(summary["align"]["mean_score"] - mean) < 1e-6, (summary["align"], mean)
        else:
            assert summary["align"] is None, summary


if __name__ == "__main__":
    main()
