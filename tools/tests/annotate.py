"""zamcv track's annotated frames: colour kept, a trail where each point went,
the text line at the top left (unless --no-overlay), and markers thick enough on large frames."""

import csv
import os
import random

from zamcv_cli import blocks, case, main, read_ppm, shifted, write_pgm, write_ppm


def colour_blocks(width, height, seed, block=8):
    rng = random.Random(seed)
    cells = [[(rng.randrange(256), rng.randrange(256), rng.randrange(256))
              for _ in range(width // block + 1)] for _ in range(height // block + 1)]
    return [[cells[y // block][x // block] for x in range(width)] for y in range(height)]


def positions(tracks_path):
    """{frame: {id: (x, y)}} of the tracked and new points of a tracks file."""
    found = {}
    with open(tracks_path) as rows:
        for row in csv.DictReader(rows):
            if row["state"] != "lost":
                found.setdefault(int(row["frame"]), {})[int(row["id"])] = \
                    (float(row["x"]), float(row["y"]))
    return found


def rounded(point):
    # As the library's convert rounds: add a half, truncate.
    return int(point[0] + 0.5), int(point[1] + 0.5)


def track_to_ppm(tools, work, frames, name, *options):
    out = os.path.join(work, f"{name}.ppm")
    tracks = os.path.join(work, f"{name}.csv")
    code, _, stderr = tools.run("track", *frames, "-o", out, "--tracks", tracks, *options)
    assert code == 0, stderr
    return read_ppm(out)[2], positions(tracks)


@case
def colour_kept_trails_drawn_and_text_line_shown(tools, work):
    scene = colour_blocks(240, 180, seed=2)
    frames = []
    for i in range(5):
        frames.append(os.path.join(work, f"in_{i}.ppm"))
        write_ppm(frames[-1], shifted(scene, 3 * i, i, 200, 150))
    last = shifted(scene, 12, 4, 200, 150)
    with_trails, tracks = track_to_ppm(tools, work, frames, "trails")
    without_trails, _ = track_to_ppm(tools, work, frames, "plain", "--trail", "0")

    pixels = [(a, b) for out_row, in_row in zip(with_trails, last) for a, b in zip(out_row, in_row)]
    kept = [a for a, b in pixels if a == b]
    assert len(kept) > 0.5 * len(pixels), f"only {len(kept)} of {len(pixels)} pixels kept"
    assert sum(1 for r, g, b in kept if not r == g == b) > 0.5 * len(kept), "colour lost"

    # The middle of each track's step from frame 2 to frame 3: the trail's
    # pixel, unless another marker covers it without trails too.
    shown = hidden = 0
    for track, now in tracks[4].items():
        if track not in tracks[2] or track not in tracks[3]:
            continue
        (x2, y2), (x3, y3) = tracks[2][track], tracks[3][track]
        x, y = rounded(((x2 + x3) / 2, (y2 + y3) / 2))
        if without_trails[y][x] != last[y][x]:
            continue
        if with_trails[y][x] != last[y][x]:
            shown += 1
        else:
            hidden += 1
    assert shown >= 10 and hidden <= 0.1 * shown, f"trail at {shown} tracks, missing at {hidden}"

    # A dark band holds the white text at the top left.
    band = [with_trails[y][x] for y in range(2) for x in range(60)]
    assert all(pixel == (0, 0, 0) for pixel in band), "no dark band at the top left"
    text = [with_trails[y][x] for y in range(2, 16) for x in range(2, 120)]
    assert (255, 255, 255) in text, "no text at the top left"

    # --no-overlay changes the band's pixels and nothing else.
    no_text, _ = track_to_ppm(tools, work, frames, "no_text", "--no-overlay")
    band_rows = 30
    assert no_text[band_rows:] == with_trails[band_rows:], "--no-overlay changed the tracks"
    assert no_text[:2] != with_trails[:2], "--no-overlay left the band"


@case
def lost_points_stay_marked_for_five_frames(tools, work):
    # The left part of frame 1 is noise: the check loses the points there,
    # fewer than half, so that no new corners come.
    scene = blocks(230, 170, seed=13, block=7)
    rng = random.Random(5)
    frames = []
    for i in range(8):
        picture = shifted(scene, 2 * i, i, 200, 150)
        if i == 1:
            picture = [[rng.randrange(256) if x < 70 else value for x, value in enumerate(row)]
                       for row in picture]
        frames.append(os.path.join(work, f"occluded_{i}.pgm"))
        write_pgm(frames[-1], picture)
    tracks = os.path.join(work, "lost.csv")
    code, _, stderr = tools.run("track", *frames, "--tracks", tracks, "--fb-check", "1")
    assert code == 0, stderr
    with open(tracks) as rows:
        lost = [rounded((float(r["x"]), float(r["y"]))) for r in csv.DictReader(rows)
                if r["state"] == "lost" and r["frame"] == "1"]
    lost = [(x, y) for x, y in lost if 4 <= x < 196 and 20 <= y < 146]  # clear of the text line
    assert len(lost) >= 10, f"only {len(lost)} points lost"
    radius = 3  # 1/100 of the smaller side, at least 3
    red = (255, 0, 0)
    for last in range(1, 7):
        out, _ = track_to_ppm(tools, work, frames[:last + 1], f"upto_{last}", "--fb-check", "1")
        # Later markers may cover part of a circle, seldom all four sides.
        marked = sum(1 for x, y in lost if red in (out[y][x + radius], out[y][x - radius],
                                                   out[y + radius][x], out[y - radius][x]))
        if last <= 5:
            assert marked >= 0.9 * len(lost), f"frame {last}: {marked} of {len(lost)} marked"
        else:
            assert marked <= 0.1 * len(lost), f"frame {last}: {marked} of {len(lost)} still marked"


@case
def markers_of_a_1280x720_frame_are_two_pixels_thick(tools, work):
    scene = blocks(1290, 725, seed=8, block=16)
    frames = []
    for i in range(2):
        frames.append(os.path.join(work, f"large_{i}.pgm"))
        write_pgm(frames[-1], shifted(scene, 2 * i, i, 1280, 720))
    last = shifted(scene, 2, 1, 1280, 720)
    out, tracks = track_to_ppm(tools, work, frames, "large", "--trail", "0")
    thick = thin = 0
    for point in tracks[1].values():
        x, y = rounded(point)
        if not (8 <= x < 1272 and 8 <= y < 712):
            continue
        # Across the vertical bar below the centre and the horizontal bar right of it.
        changed = lambda row, col: out[row][col] != (last[row][col],) * 3
        across_vertical = sum(1 for dx in range(-3, 4) if changed(y + 4, x + dx))
        across_horizontal = sum(1 for dy in range(-3, 4) if changed(y + dy, x + 4))
        if across_vertical >= 2 and across_horizontal >= 2:
            thick += 1
        else:
            thin += 1
    assert thick >= 50 and thin <= 0.05 * thick, f"{thick} markers 2 pixels thick, {thin} thinner"


if __name__ == "__main__":
    main()
