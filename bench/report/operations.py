"""Pairs "<operation>/wrapper/<size>/<threads>" with ".../opencv/..." and
prints their wall-clock times and ratio."""
import json
import statistics
import sys

from table import print_table

times = {}  # (operation, variant, size, threads) -> [real time in microseconds]
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
for path in sys.argv[1:]:
    with open(path) as results:
        for run in json.load(results)["benchmarks"]:
            if run.get("run_type", "iteration") != "iteration":
                continue
            parts = run["run_name" if "run_name" in run else "name"].split("/")
            if len(parts) < 4 or parts[1] not in ("wrapper", "opencv"):
                continue
            key = (parts[0], parts[1], parts[2], "/".join(parts[3:]))
            times.setdefault(key, []).append(run["real_time"] * scale[run["time_unit"]])

rows = []
for (operation, variant, size, threads), wrapper in sorted(times.items()):
    if variant != "wrapper":
        continue
    opencv = times.get((operation, "opencv", size, threads))
    if not opencv:
        continue
    w, o = statistics.median(wrapper), statistics.median(opencv)
    rows.append((operation, size, threads, f"{w:.2f}", f"{o:.2f}", f"{w / o:.3f}"))

header = ("operation", "size", "threads", "wrapper us", "OpenCV us", "ratio")
print_table(header, rows, text_columns=3)
print("\nratio = wrapper time / OpenCV time (wall clock); below 1 the wrapper is faster.")
