"""The cost of alignment: zamcv track's tracking time per frame (flow, its
check and alignment, as its summary gives it) with alignment on, beside
--no-align in the same run, at 200 and 1000 corners, on all cores and pinned
to two. The input is test_video's moving texture, 640x480, as PNG frames, so
that decoding takes no part; runs alternate between the two settings and the
table takes the medians."""
import json
import os
import statistics
import subprocess
import sys

from table import print_table

tools, results = sys.argv[1:3]
zamcv = os.path.join(tools, "zamcv")
frames = os.path.join(results, "alignment", "frames")
REPEATS = 5
ALL_CORES = sorted(os.sched_getaffinity(0))
CORES = {"all": ALL_CORES, "2": ALL_CORES[:2]}
TARGETS = {"all": 1.3, "2": 2.0}


def make_frames():
    if os.path.isdir(frames) and os.listdir(frames):
        return
    os.makedirs(frames)
    video = os.path.join(results, "alignment", "texture.mp4")
    subprocess.run([os.path.join(tools, "test_video"), "write", video, "60", "640", "480"],
                   check=True)
    subprocess.run([os.path.join(tools, "video_frames"), video, os.path.join(frames, "%04d.ppm")],
                   check=True)


def tracking_ms(corners, cores, *options):
    done = subprocess.run([zamcv, "track", frames, "--json", "-q", "--max-corners", str(corners),
                           *options], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          check=True, preexec_fn=lambda: os.sched_setaffinity(0, CORES[cores]))
    summary = json.loads(done.stdout)
    tracked = summary["tracked_per_frame"]
    return summary["tracking_ms_per_frame"], sum(tracked) / len(tracked)


make_frames()
rows = []
for corners in (200, 1000):
    for cores in CORES:
        aligned, flow = [], []
        for _ in range(REPEATS):
            aligned.append(tracking_ms(corners, cores))
            flow.append(tracking_ms(corners, cores, "--no-align"))
        ms = statistics.median(a for a, _ in aligned)
        reference = statistics.median(f for f, _ in flow)
        ratio = ms / reference
        rows.append([f"track, {corners} corners", f"{cores} ({len(CORES[cores])})",
                     f"{aligned[0][1]:.0f}", f"{ms:.2f}", f"{reference:.2f}", f"{ratio:.2f}x",
                     f"{TARGETS[cores]}x", "yes" if ratio <= TARGETS[cores] else "NO"])
load = os.getloadavg()
header = ["alignment", "cores", "points/frame", "aligned ms/frame", "--no-align ms/frame", "ratio",
          "target", "met"]
print_table(header, rows, text_columns=2)
print(f"(load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} on {os.cpu_count()} CPUs)")
