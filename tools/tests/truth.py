"""The truth of known_motion's frames, and how far tracks are from it: each
track's first position, carried by the homographies to every frame it was
tracked in. Shared by the tests and the accuracy bench."""

import csv


def read_truth(folder):
    """[(homography as 3 rows of 3, occluder box (x, y, w, h))] per frame."""
    frames = []
    with open(f"{folder}/truth.txt") as lines:
        for line in lines:
            numbers = [float(n) for n in line.split()]
            frames.append(([numbers[0:3], numbers[3:6], numbers[6:9]], numbers[9:13]))
    return frames


def inverse(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
            [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
            [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]


def apply(m, x, y):
    w = m[2][0] * x + m[2][1] * y + m[2][2]
    return ((m[0][0] * x + m[0][1] * y + m[0][2]) / w, (m[1][0] * x + m[1][1] * y + m[1][2]) / w)


def inside(box, x, y, margin=0):
    bx, by, bw, bh = box
    return bw > 0 and bx - margin <= x < bx + bw + margin and by - margin <= y < by + bh + margin


def tracked_errors(tracks_text, truth):
    """(row, error in px, true x, true y) of every tracked row, in file order.
    Tracks that began on an occluder (or within 15 px of it) follow the
    occluder, not the scene: they are left out."""
    scene = {}  # id -> the point in frame 0's coordinates
    measured = []
    for row in csv.DictReader(tracks_text.splitlines()):
        frame, x, y = int(row["frame"]), float(row["x"]), float(row["y"])
        homography, box = truth[frame]
        if row["state"] == "new":
            if not inside(box, x, y, margin=15):
                scene[row["id"]] = apply(inverse(homography), x, y)
        elif row["state"] == "tracked" and row["id"] in scene:
            tx, ty = apply(homography, *scene[row["id"]])
            measured.append((row, ((x - tx) ** 2 + (y - ty) ** 2) ** 0.5, tx, ty))
    return measured
