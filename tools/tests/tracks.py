"""zamcv track --tracks and its policy: the rows are those of a plain loop over
the library's calls with and without the forward-backward check, ids are stable
and never reused, the check (on by default) drops the points of an occluded
patch but none of a clean frame pair, points that leave the frame end as left,
and --detect-every and --min-points re-detect where they say."""

import csv
import json
import os
import random
import subprocess

from zamcv_cli import SKIPPED, blocks, case, main, shifted, write_pgm


def reference_rows(tools, max_corners, fb_check, frames, min_points=0, detect_every=0):
    done = subprocess.run([*tools.launcher, tools.track_reference, str(max_corners), str(fb_check),
                           str(min_points), str(detect_every), *frames],
                          capture_output=True, text=True, check=True)
    return "id,frame,time,x,y,state,fb_error\n" + done.stdout


def tracked(tools, work, frames, *options, name="tracks.csv"):
    """Runs zamcv track with --tracks; returns (file text, JSON summary)."""
    path = os.path.join(work, name)
    code, stdout, stderr = tools.run("track", *frames, "--tracks", path, "--json", *options)
    assert code == 0, stderr
    with open(path) as rows:
        return rows.read(), json.loads(stdout)


def occluded_sequence(work, frames=4, occluded_from=2, name="frame"):
    """Frames of a blocks picture drifting by (2, 1) per frame; from frame
    `occluded_from` on, the left two thirds are noise: most points go there."""
    scene = blocks(260, 200, seed=9, block=7)
    rng = random.Random(4)
    paths = []
    for i in range(frames):
        picture = shifted(scene, 2 * i, i, 200, 150)
        if i >= occluded_from:
            picture = [[rng.randrange(256) if x < 133 else value for x, value in enumerate(row)]
                       for row in picture]
        paths.append(os.path.join(work, f"{name}_{i}.pgm"))
        write_pgm(paths[-1], picture)
    return paths


def assert_same_rows(ours, reference, case):
    if ours == reference:
        return
    for number, (a, b) in enumerate(zip(ours.splitlines(), reference.splitlines())):
        assert a == b, f"{case}: row {number} differs: {a!r} vs reference {b!r}"
    assert False, f"{case}: {len(ours.splitlines())} rows, reference {len(reference.splitlines())}"


@case
def tracks_of_builtin_scene_equal_library_loop(tools, work):
    # (case, zamcv options, reference's max corners, check distance, min points
    # and detection period, frames)
    occluded = occluded_sequence(work)
    cases = [
        ("built-in scene, checked by default", [], 200, 1, 0, 0, []),
        ("built-in scene, unchecked", ["--no-fb-check"], 200, 0, 0, 0, []),
        ("built-in scene, 60 corners", ["--max-corners", "60", "--fb-check", "2"], 60, 2, 0, 0,
         []),
        ("built-in scene, every 7 frames, at least 150",
         ["--detect-every", "7", "--min-points", "150"], 200, 1, 150, 7, []),
        ("occlusion with re-detection", ["--fb-check", "0.5"], 200, 0.5, 0, 0, occluded),
    ]
    summaries = {}
    for case, options, max_corners, fb_check, min_points, every, frames in cases:
        ours, summaries[case] = tracked(tools, work, frames, *options)
        assert_same_rows(ours, reference_rows(tools, max_corners, fb_check, frames, min_points,
                                              every), case)
        assert len(ours.splitlines()) > summaries[case]["frames"], case
    redetected = summaries["occlusion with re-detection"]
    assert redetected["detection_frames"][:2] == [0, 2], redetected


@case
def tracks_of_videos_equal_library_loop_on_the_same_decoded_frames(tools, work):
    # The tool's rows, as CSV and JSON lines, against the plain loop over the
    # grey frames that the same video reader decodes.
    videos = [os.path.join(work, "clip.avi"), os.path.join(work, "clip.mp4")]
    for video in videos:
        tools.video(video, 30, 320, 240)
    for video in videos:
        for options, fb_check in ((["--no-fb-check"], 0), ([], 1)):
            name = " ".join([os.path.basename(video), *options])
            reference = reference_rows(tools, 200, fb_check, [video])
            as_csv, summary = tracked(tools, work, [video], *options)
            assert_same_rows(as_csv, reference, name)
            assert summary["frames"] == 30, name
            as_jsonl, _ = tracked(tools, work, [video], *options, name="tracks.jsonl")
            expected = [{"id": int(row["id"]), "frame": int(row["frame"]),
                         "time": float(row["time"]), "x": float(row["x"]),
                         "y": float(row["y"]), "state": row["state"],
                         "fb_error": float(row["fb_error"]) if row["fb_error"] else None}
                        for row in rows_of(reference)]
            assert [json.loads(line) for line in as_jsonl.splitlines()] == expected, name


@case
def tracks_of_tree_sequence_equal_library_loop(tools, work):
    tree = tools.data_file("tree")
    if not tree:
        return SKIPPED
    frames = sorted(os.path.join(tree, name) for name in os.listdir(tree))
    ours, summary = tracked(tools, work, [tree])
    assert summary["frames"] == len(frames) == 12, summary
    assert_same_rows(ours, reference_rows(tools, 200, 1, frames), "tree")


def rows_of(text):
    return list(csv.DictReader(text.splitlines()))


@case
def ids_are_stable_and_never_reused(tools, work):
    text, summary = tracked(tools, work, occluded_sequence(work, frames=6), "--fb-check", "0.5")
    assert len(summary["detection_frames"]) > 1, "the sequence must re-detect"
    last_frame = summary["frames"] - 1
    history = {}
    for row in rows_of(text):
        history.setdefault(int(row["id"]), []).append((int(row["frame"]), row["state"]))
    failures = []
    for track, rows in history.items():
        frames = [frame for frame, _ in rows]
        states = [state for _, state in rows]
        if frames != list(range(frames[0], frames[0] + len(frames))):
            failures.append(f"id {track}: frames {frames} are not consecutive")
        if states[0] != "new" or "new" in states[1:]:
            failures.append(f"id {track}: states {states}: new only in its first row")
        if "lost" in states[:-1] or "left" in states[:-1]:
            failures.append(f"id {track}: rows after it was lost or left: {states}")
        if states[-1] not in ("lost", "left") and frames[-1] != last_frame:
            failures.append(f"id {track}: ends at frame {frames[-1]} without being lost")
    firsts = sorted((rows[0][0], track) for track, rows in history.items())
    ids_in_order = [track for _, track in firsts]
    if ids_in_order != sorted(ids_in_order) or ids_in_order != list(range(len(history))):
        failures.append("ids are not given out 0, 1, 2 ... in the order the points appear")
    new_per_detection = [sum(1 for rows in history.values() if rows[0][0] == frame)
                         for frame in summary["detection_frames"]]
    if new_per_detection[0] != summary["first_corners"] or \
            sum(new_per_detection) != summary["corners_found"]:
        failures.append(f"new rows {new_per_detection} do not match the summary {summary}")
    assert not failures, "\n".join(failures)


@case
def jsonl_rows_equal_csv_rows(tools, work):
    frames = occluded_sequence(work)
    as_csv, _ = tracked(tools, work, frames, "--fb-check", "0.5", name="t.csv")
    as_jsonl, _ = tracked(tools, work, frames, "--fb-check", "0.5", name="t.jsonl")
    objects = [json.loads(line) for line in as_jsonl.splitlines()]
    rows = rows_of(as_csv)
    assert len(objects) == len(rows) > 0
    for obj, row in zip(objects, rows):
        assert sorted(obj) == ["fb_error", "frame", "id", "state", "time", "x", "y"], obj
        assert (obj["id"], obj["frame"], obj["time"], obj["state"]) == \
               (int(row["id"]), int(row["frame"]), float(row["time"]), row["state"]), (obj, row)
        assert obj["fb_error"] == (float(row["fb_error"]) if row["fb_error"] else None), (obj, row)
        assert (obj["x"], obj["y"]) == (float(row["x"]), float(row["y"])), (obj, row)


@case
def tracks_on_standard_output_and_in_any_case_of_extension_equal_the_file(tools, work):
    frames = occluded_sequence(work)
    as_csv, summary = tracked(tools, work, frames, name="t.csv")
    as_jsonl, _ = tracked(tools, work, frames, name="t.jsonl")
    # Other stems: on Windows t.CSV is the file t.csv, kept under its first name.
    upper, _ = tracked(tools, work, frames, name="upper.CSV")
    assert upper == as_csv
    upper, _ = tracked(tools, work, frames, name="upper.JsonL")
    assert upper == as_jsonl
    for options, name in (([], "t.csv"), (["--tracks-format", "jsonl"], "t.jsonl")):
        # The text summary moves to standard error, which stdout holds the rows:
        # the file's bytes, LF line ends on every system.
        code, stdout, stderr = tools.run_bytes("track", *frames, "--tracks", "-", *options)
        assert code == 0, stderr
        with open(os.path.join(work, name), "rb") as file:
            assert stdout == file.read(), options
        assert "frames" in stderr, stderr
    # --summary writes what --json prints, byte for byte.
    path = os.path.join(work, "summary.json")
    code, stdout, stderr = tools.run_bytes("track", *frames, "--tracks", "-", "--summary", path)
    assert code == 0 and stdout.decode() == as_csv, stderr
    with open(path) as written:
        in_file = json.load(written)
    assert sorted(in_file) == sorted(summary)
    assert in_file["tracked_per_frame"] == summary["tracked_per_frame"]
    code, stdout, stderr = tools.run_bytes("track", *frames, "--json", "--summary", path)
    assert code == 0, stderr
    with open(path, "rb") as written:
        assert stdout == written.read()


@case
def fb_check_drops_occluded_points_and_keeps_clean_ones(tools, work):
    occluded = occluded_sequence(work, frames=2, occluded_from=1)
    clean = occluded_sequence(work, frames=2, occluded_from=2, name="clean")
    # (case, frames, check, least share of the points lost, most share lost)
    cases = [
        ("clean pair, checked by default", clean, [], 0, 0),
        ("occluded pair, checked by default", occluded, [], 0.5, 1),
        ("occluded pair, checked at 0.5 px", occluded, ["--fb-check", "0.5"], 0.5, 1),
        ("occluded pair, unchecked", occluded, ["--no-fb-check"], 0, 0.2),
    ]
    failures = []
    for case, frames, options, least, most in cases:
        _, summary = tracked(tools, work, frames, *options)
        share = summary["lost_per_frame"][0] / summary["first_corners"]
        if not least <= share <= most:
            failures.append(f"{case}: {share:.2f} of the points lost, not in [{least}, {most}]")
    assert not failures, "\n".join(failures)


@case
def default_tracks_of_builtin_scene_stay_within_a_pixel_and_json_records_the_check(tools, work):
    # Points carried out of the frame end as left, so none is measured there.
    _, plain = tracked(tools, work, [], "--no-fb-check")
    _, checked = tracked(tools, work, [])
    assert checked["tracking_error_px"]["max"] < 1, checked
    assert checked["fb_check_px"] == 1 and plain["fb_check_px"] is None


@case
def fb_error_is_given_for_tracked_rows_only_and_only_with_the_check(tools, work):
    frames = occluded_sequence(work)
    for options, checked in (([], True), (["--no-fb-check"], False)):
        text, _ = tracked(tools, work, frames, *options)
        for row in rows_of(text):
            measured = row["state"] == "tracked" and checked
            assert (row["fb_error"] != "") == measured, (options, row)
            if measured:
                assert 0 <= float(row["fb_error"]) <= 1, row


@case
def points_carried_out_of_the_frame_end_as_left_at_the_first_frame_outside(tools, work):
    # The view pans right by 3 px a frame: the content moves left, so points
    # near the left edge leave it.
    scene = blocks(260, 120, seed=5, block=8)
    frames = []
    for i in range(8):
        frames.append(os.path.join(work, f"pan_{i}.pgm"))
        write_pgm(frames[-1], shifted(scene, 3 * i, 0, 200, 100))
    text, summary = tracked(tools, work, frames)
    assert sum(summary["left_per_frame"]) > 0, summary
    failures = []
    last = {}
    for row in rows_of(text):
        x, y = float(row["x"]), float(row["y"])
        inside = 0 <= x < 200 and 0 <= y < 100
        if row["state"] in ("new", "tracked") and not inside:
            failures.append(f"{row}: {row['state']} outside the frame")
        if row["state"] == "left":
            before = last[row["id"]]
            if inside or not 0 <= float(before["x"]) < 200:
                failures.append(f"{row}: not the first frame outside (before: {before})")
        last[row["id"]] = row
    assert not failures, "\n".join(failures[:10])


@case
def detect_every_and_min_points_re_detect_at_the_frames_they_say(tools, work):
    # On the built-in scene few points are lost, so the default detects once.
    cases = [
        ([], [0]),
        (["--detect-every", "10"], list(range(0, 60, 10))),
        (["--min-points", "100000"], list(range(60))),
    ]
    for options, expected in cases:
        _, summary = tracked(tools, work, [], *options)
        frames = summary["frames"]
        assert summary["detection_frames"] == [f for f in expected if f < frames], \
            (options, summary["detection_frames"])


if __name__ == "__main__":
    main()
