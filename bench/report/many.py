"""zamcv track over many inputs in one run (--jobs side by side) beside GNU
parallel running one zamcv per input, on copies of a 640x480 H.264 clip:
  8 inputs, the many-input mode       against  parallel -j8 zamcv --sequential
  24 inputs, its default jobs          against  parallel -j(cores/2) zamcv
each writing a tracks file per input; wall-clock medians of alternated runs.
Then the mode's peak memory against the number of inputs and of jobs, beside
one input's peak: flat in the inputs, and at most 1.2x one input's per job."""
import os
import shutil
import statistics
import subprocess
import sys
import time

from table import print_table

tools, results = sys.argv[1:3]
zamcv = os.path.join(tools, "zamcv")
parallel = shutil.which("parallel") or sys.exit("many.py needs GNU parallel")
inputs = os.path.join(results, "inputs")
work = os.path.join(results, "many")
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.makedirs(inputs, exist_ok=True)
CORES = len(os.sched_getaffinity(0))
REPEATS = 3


def clip(frames):
    """A 640x480 H.264 clip of `frames` frames, made once."""
    path = os.path.join(inputs, f"many_{frames}.mp4")
    if not os.path.exists(path):
        partial = os.path.join(inputs, "many_partial.mp4")
        subprocess.run([os.path.join(tools, "test_video"), "write", partial, str(frames), "640",
                        "480"], check=True)
        os.replace(partial, path)
    return path


def listing(path, count):
    """A list file of `count` inputs, each a link of its own to `path`."""
    folder = os.path.join(work, f"clips_{count}")
    os.makedirs(folder, exist_ok=True)
    names = []
    for i in range(count):
        name = os.path.join(folder, f"clip_{i:02d}.mp4")
        if not os.path.exists(name):
            os.symlink(path, name)
        names.append(name)
    list_file = os.path.join(work, f"inputs_{count}.txt")
    with open(list_file, "w") as out:
        out.write("\n".join(names) + "\n")
    return list_file


def fresh(name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def measure(command):
    """Wall-clock seconds and peak resident KiB (the largest process's) of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed")
    return seconds, usage.ru_maxrss


def many_mode(list_file, jobs=None):
    out = fresh("out_many")
    return [zamcv, "track", "--inputs-from", list_file, "-q", "--tracks",
            os.path.join(out, "{stem}.csv"), *(["--jobs", str(jobs)] if jobs else [])]


def one_per_input(list_file, jobs, flags):
    out = fresh("out_parallel")
    return [parallel, "--jobs", str(jobs), zamcv, "track", "{}", "-q", *flags, "--tracks",
            os.path.join(out, "{/.}.csv"), "::::", list_file]


def compare(many, reference):
    """Medians of many-input and reference runs, alternated, each pair begun by
    the other side in turn, so that load on the machine falls on both alike."""
    runs = {"many": [], "reference": []}
    for repeat in range(REPEATS):
        pair = [("many", many), ("reference", reference)]
        for side, command in pair if repeat % 2 == 0 else reversed(pair):
            runs[side].append(measure(command()))
    return {side: statistics.median(s for s, _ in r) for side, r in runs.items()}


load = os.getloadavg()[0]
eight, twenty_four = listing(clip(300), 8), listing(clip(100), 24)
half = max(1, CORES // 2)
rows = []
for label, many, reference, target in [
        ("8 inputs, --jobs 8", lambda: many_mode(eight, 8),
         lambda: one_per_input(eight, 8, ["--sequential"]), "parallel -j8 zamcv --sequential"),
        ("24 inputs, default jobs", lambda: many_mode(twenty_four),
         lambda: one_per_input(twenty_four, half, []), f"parallel -j{half} zamcv"),
]:
    seconds = compare(many, reference)
    rows.append((label, target, f"{seconds['many']:.2f}", f"{seconds['reference']:.2f}",
                 f"{seconds['many'] / seconds['reference']:.2f}", "1.10"))
header = ("zamcv track, many inputs", "against", "zamcv s", "reference s", "ratio", "target")
print_table(header, rows, text_columns=2)
print(f"ratio = the many-input run's wall time / the reference's; {CORES} cores, "
      f"load {load:.1f} before.")

# Peak memory: one input alone, then the many-input mode over more inputs and jobs.
single = measure(many_mode(listing(clip(300), 1), 1))[1]
rows = []
for count, jobs in ((8, 1), (24, 1), (8, 4), (8, 8), (24, 8)):
    list_file = eight if count == 8 else listing(clip(300), 24)
    peak = measure(many_mode(list_file, jobs))[1]
    rows.append((f"{count} inputs, --jobs {jobs}", f"{single / 1024:.1f}", f"{peak / 1024:.1f}",
                 f"{peak / (single * jobs):.2f}", "1.20"))
header = ("peak memory, 640x480", "one input MiB", "run MiB", "run / (jobs x one)", "target")
print_table(header, rows, text_columns=1)
shutil.rmtree(work)
