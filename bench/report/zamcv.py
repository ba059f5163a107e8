"""zamcv track on a 640x480 video of 600 frames, written to .mp4, to a folder
and nowhere, overlapped and --sequential, on all cores, and to .mp4 on two
cores too (as a small CI machine has them); and
the peak resident memory of the overlapped .mp4 run for 600 and 3000 frames."""
import os
import shutil
import statistics
import subprocess
import sys
import time

from table import print_table

tools, results = sys.argv[1:3]
zamcv = os.path.join(tools, "zamcv")
work = os.path.join(results, "zamcv")
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
REPEATS = 3


def video(frames):
    path = os.path.join(work, f"input_{frames}.mp4")
    subprocess.run([os.path.join(tools, "test_video"), "write", path, str(frames), "640", "480"],
                   check=True)
    return path


ALL_CORES = sorted(os.sched_getaffinity(0))
CORES = {"2": ALL_CORES[:2], "all": ALL_CORES}


def run(args, cores="all"):
    """Wall-clock seconds and peak resident kilobytes of one zamcv run."""
    start = time.perf_counter()
    child = subprocess.Popen([zamcv, *args], stdout=subprocess.DEVNULL,
                             preexec_fn=lambda: os.sched_setaffinity(0, CORES[cores]))
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"zamcv {' '.join(args)} failed")
    return seconds, usage.ru_maxrss


def output(name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    if os.path.exists(path):
        os.remove(path)
    return path


short = video(600)
rows = []
# (what is written, -o name or none, cores)
ROWS = [(".mp4", "out.mp4", "all"), ("folder", "frames", "all"), ("no output", None, "all"),
        (".mp4", "out.mp4", "2")]
for kind, name, cores in ROWS:
    seconds = {"overlapped": [], "sequential": []}
    for _ in range(REPEATS):  # interleaved, so that load falls on both alike
        for mode, flags in (("overlapped", []), ("sequential", ["--sequential"])):
            out = ["-o", output(name)] if name else []
            seconds[mode].append(run(["track", short, "-q", *out, *flags], cores)[0])
    fps = {mode: 600 / statistics.median(times) for mode, times in seconds.items()}
    rows.append((kind, cores, f"{fps['overlapped']:.1f}", f"{fps['sequential']:.1f}",
                 f"{fps['overlapped'] / fps['sequential']:.2f}"))

header = ("zamcv track 640x480 x 600", "cores", "overlapped fps", "sequential fps", "ratio")
print_table(header, rows, text_columns=2)
print("ratio = overlapped fps / sequential fps; above 1 the overlapped run is faster.")

print()
long = video(3000)
for frames, path in ((600, short), (3000, long)):
    seconds, peak = run(["track", path, "-q", "-o", output("out.mp4")])
    print(f"peak RSS, zamcv track {frames} frames -o out.mp4: {peak / 1024:.1f} MiB "
          f"({frames / seconds:.1f} fps)")
shutil.rmtree(work)
