"""Accuracy on known motion: frames made from the photos of the data folder,
each the photo seen through a known homography (known_motion), tracked by
zamcv track, by zamcv track --no-align and by the lk_track sample's loop
(lk_track_loop). For each case and tracker: the share of tracked rows more
than 1 px from the truth, the worst error, the rows kept, and those rows
against --no-align's. A track's truth is its first position carried by the
homographies; tracks that begin on the occluder are left out."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "tests"))
from table import print_table  # noqa: E402
from truth import read_truth, tracked_errors  # noqa: E402

tools, data, results = sys.argv[1:4]
FRAMES = 60
PHOTOS = ["basketball1.png", "building.jpg", "box_in_scene.png"]
CASES = [("rotation with zoom", "rotate-zoom"), ("perspective", "perspective"),
         ("fast pan", "pan"), ("noise", "noise"), ("light ramp", "light"),
         ("motion blur", "blur"), ("moving occluder", "occluder")]
TRACKERS = ["default", "--no-align", "lk_track loop"]


def frames_of(motion, photo):
    folder = os.path.join(results, "accuracy", f"{motion}-{os.path.splitext(photo)[0]}")
    if not os.path.exists(os.path.join(folder, "truth.txt")):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([os.path.join(tools, "known_motion"), motion, str(FRAMES), folder,
                        os.path.join(data, photo), "640", "480"], check=True)
    return folder


def tracks_of(tracker, folder):
    frames = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                    if name.endswith(".png"))
    if tracker == "lk_track loop":
        command = [os.path.join(tools, "lk_track_loop"), *frames]
    else:
        options = [] if tracker == "default" else [tracker]
        command = [os.path.join(tools, "zamcv"), "track", folder, "-q", "--tracks", "-", *options]
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


photos = [photo for photo in PHOTOS if os.path.exists(os.path.join(data, photo))]
if not photos:
    sys.exit(f"accuracy.py: none of {', '.join(PHOTOS)} in {data}")
rows = []
for name, motion in CASES:
    measured = {tracker: [] for tracker in TRACKERS}
    for photo in photos:
        folder = frames_of(motion, photo)
        truth = read_truth(folder)
        for tracker in TRACKERS:
            measured[tracker] += [error for _, error, _, _ in
                                  tracked_errors(tracks_of(tracker, folder), truth)]
    flow_rows = len(measured["--no-align"])
    for tracker in TRACKERS:
        errors = measured[tracker]
        beyond = sum(1 for error in errors if error > 1)
        rows.append([name, tracker, f"{100 * beyond / max(1, len(errors)):.2f}%",
                     f"{max(errors, default=0):.2f}", str(len(errors)),
                     f"{100 * len(errors) / max(1, flow_rows):.0f}%"])
print(f"\n{FRAMES} frames of 640x480 from each of {', '.join(photos)}, per case")
print_table(["case", "tracker", "rows > 1 px", "worst px", "rows", "of --no-align"], rows,
            text_columns=2)
