"""zamcv track end to end, on 600 frames of 768x576 footage as an MJPEG .avi
and its H.264 .mp4 copy, each job beside its reference in the same run:
  .avi, no output       against  ffmpeg -i IN -f null -
  .mp4, no output       against  ffmpeg -i IN -f null -
  .mp4, no output,      against  track_floor: the tracking alone, on frames
    --no-align                   decoded in advance (the floor)
  .avi -o out.avi       against  ffmpeg -i IN -c:v mjpeg -q:v 3 out.avi
                                 (all cores, and pinned to two)
  .mp4 -o out.mp4       against  ffmpeg -i IN -c:v libx264 -preset veryfast -crf 20
                                 (the tool's own encoder settings)
  CPU of a no-output run against the same run with --sequential
with the wall-clock time, CPU time and peak memory of both, the ratio and its
target. Then the peak memory of each job for 600 and 3000 frames. The inputs
are the shared photograph of a building panned across (a procedural texture
where the shared data is absent), made once and kept outside the tree in
~/.cache/ZamOpenCVTools/bench. The machine's load is printed before and after."""
import os
import shutil
import statistics
import subprocess
import sys
import time

from table import print_table

tools, results, data = sys.argv[1:4]
build = os.path.dirname(tools)
zamcv = os.path.join(tools, "zamcv")
floor = os.path.join(build, "bench", "track_floor")
ffmpeg = shutil.which("ffmpeg") or sys.exit("zamcv.py needs the ffmpeg program")
cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                     "ZamOpenCVTools", "bench")
work = os.path.join(results, "zamcv")
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.makedirs(cache, exist_ok=True)
REPEATS = 3
WIDTH, HEIGHT = 768, 576
PHOTO = os.path.join(data, "building.jpg")

ALL_CORES = sorted(os.sched_getaffinity(0))
CORES = {"all": ALL_CORES, "2": ALL_CORES[:2]}

MJPEG = ["-c:v", "mjpeg", "-q:v", "3"]
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-crf", "20"]


def ffmpeg_command(path, args):
    return [ffmpeg, "-nostdin", "-v", "error", "-y", "-i", path, *args]


def made(path, command):
    """`path`, made by `command` (which writes PARTIAL) unless it exists, so
    that a stopped run leaves no input behind."""
    if not os.path.exists(path):
        partial = path + ".partial" + os.path.splitext(path)[1]
        subprocess.run([partial if arg == "PARTIAL" else arg for arg in command], check=True)
        os.replace(partial, path)
    return path


def source(frames):
    """An H.264 source of `frames` frames: the photograph panned across with
    some sway, or test_video's moving texture without it."""
    if os.path.exists(PHOTO):
        pan = (f"scale=1400:-2,crop={WIDTH}:{HEIGHT}:x='300+250*sin(n/70)':"
               f"y='(ih-{HEIGHT})/2+80*sin(n/45)'")
        return made(os.path.join(cache, f"photo_{frames}.mp4"),
                    [ffmpeg, "-nostdin", "-v", "error", "-loop", "1", "-i", PHOTO, "-vf", pan,
                     "-frames:v", str(frames), "-r", "25", *X264, "-crf", "12", "PARTIAL"])
    return made(os.path.join(cache, f"texture_{frames}.mp4"),
                [os.path.join(tools, "test_video"), "write", "PARTIAL", str(frames), str(WIDTH),
                 str(HEIGHT)])


def video(frames, extension):
    """The input as MJPEG .avi (full-range 4:4:4, as cameras' MJPEG often is)
    or its H.264 .mp4 copy."""
    origin = source(frames)
    stem = os.path.splitext(os.path.basename(origin))[0]
    if extension == ".avi":
        encoder = [*MJPEG, "-pix_fmt", "yuvj444p"]
        return made(os.path.join(cache, f"{stem}{extension}"), ffmpeg_command(origin, [*encoder, "PARTIAL"]))
    mjpeg = video(frames, ".avi")
    return made(os.path.join(cache, f"{stem}{extension}"),
                ffmpeg_command(mjpeg, [*X264, "-pix_fmt", "yuv420p", "PARTIAL"]))


def measure(command, cores):
    """Wall-clock seconds, CPU seconds and peak resident KiB of one run as a
    child process, and what it printed."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             preexec_fn=lambda: os.sched_setaffinity(0, CORES[cores]))
    printed = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed")
    return {"s": seconds, "cpu": usage.ru_utime + usage.ru_stime, "kib": usage.ru_maxrss,
            "printed": printed}


def output(name):
    """A path in the work folder, with nothing left there from the run before."""
    path = os.path.join(work, name)
    if os.path.exists(path):
        os.remove(path)
    return path


def zamcv_run(path, *args):
    return lambda: [zamcv, "track", path, "-q", *args]


def no_output(path, *flags):
    return zamcv_run(path, "--tracks", output("t.csv"), *flags)


def ffmpeg_run(path, *args):
    return lambda: ffmpeg_command(path, list(args))


def floor_run(path):
    return lambda: [floor, path]


def compare(ours, reference, cores, repeats=REPEATS):
    """Medians of each measure for both sides, their runs alternated and each
    pair begun by the other side in turn, so that load on the machine falls
    on both alike. The floor's time is the one it prints: its loop alone."""
    runs = {"ours": [], "reference": []}
    for repeat in range(repeats):
        pair = [("ours", ours()), ("reference", reference())]
        for side, command in pair if repeat % 2 == 0 else reversed(pair):
            run = measure(command, cores)
            if command[0] == floor:
                run["s"] = float(run["printed"])
            runs[side].append(run)
    return {side: {key: statistics.median(run[key] for run in r) for key in ("s", "cpu", "kib")}
            for side, r in runs.items()}


def mib(kib):
    return f"{kib / 1024:.1f}"


def load():
    return "/".join(f"{value:.1f}" for value in os.getloadavg())


print(f"load average (1/5/15 min) before: {load()} on {os.cpu_count()} cores")
avi, mp4 = video(600, ".avi"), video(600, ".mp4")
# (job, cores, zamcv's run, the reference's, what is compared, target)
ROWS = [
    (".avi, no output vs ffmpeg -f null", "all", no_output(avi), ffmpeg_run(avi, "-f", "null", "-"), "s", "<= 0.8"),
    (".mp4, no output vs ffmpeg -f null", "all", no_output(mp4), ffmpeg_run(mp4, "-f", "null", "-"), "s", "<= 2.0"),
    ("--no-align .mp4, no output vs the floor", "all", no_output(mp4, "--no-align"),
     floor_run(mp4), "s", "<= 1.3"),
    (".avi -o out.avi vs ffmpeg mjpeg -q:v 3", "all", zamcv_run(avi, "-o", output("out.avi")),
     ffmpeg_run(avi, *MJPEG, output("ff.avi")), "s", "<= 1.0"),
    (".avi -o out.avi vs ffmpeg mjpeg -q:v 3", "2", zamcv_run(avi, "-o", output("out.avi")),
     ffmpeg_run(avi, *MJPEG, output("ff.avi")), "s", "<= 1.5"),
    (".mp4 -o out.mp4 vs ffmpeg x264", "all", zamcv_run(mp4, "-o", output("out.mp4")),
     ffmpeg_run(mp4, *X264, output("ff.mp4")), "s", "<= 1.3"),
    (".mp4, no output: CPU vs --sequential", "all", no_output(mp4), no_output(mp4, "--sequential"), "cpu",
     "<= 1.5"),
]
rows = []
for job, cores, ours, reference, measured, target in ROWS:
    result = compare(ours, reference, cores)
    z, r = result["ours"], result["reference"]
    rows.append((job, cores, f"{z['s']:.2f}", f"{r['s']:.2f}", f"{z['cpu']:.2f}", f"{r['cpu']:.2f}",
                 f"{z[measured] / r[measured]:.2f}", target, mib(z["kib"]), mib(r["kib"])))
header = (f"zamcv track {WIDTH}x{HEIGHT} x 600", "cores", "zamcv s", "ref s", "zamcv cpu", "ref cpu",
          "ratio", "target", "zamcv MiB", "ref MiB")
print_table(header, rows, text_columns=2)
print("ratio = zamcv / reference on the same file, of wall-clock seconds (of CPU seconds in the\n"
      "--sequential row), medians of alternated runs; the floor's seconds are its tracking loop's.")

# Peak memory against the video's length: flat when the frames in flight are bounded.
long = video(3000, ".mp4")
JOBS = [("no output", lambda path: no_output(path), lambda path: ffmpeg_run(path, "-f", "null", "-")),
        ("-o .mp4", lambda path: zamcv_run(path, "-o", output("out.mp4")),
         lambda path: ffmpeg_run(path, *X264, output("ff.mp4")))]
rows = []
for job, ours, reference in JOBS:
    short_run = compare(ours(mp4), reference(mp4), "all", 1)
    long_run = compare(ours(long), reference(long), "all", 1)
    rows.append((f"mp4 -> {job}", mib(short_run["ours"]["kib"]), mib(long_run["ours"]["kib"]),
                 mib(short_run["reference"]["kib"]), mib(long_run["reference"]["kib"])))
header = (f"peak memory, {WIDTH}x{HEIGHT}", "zamcv 600 MiB", "zamcv 3000 MiB", "ffmpeg 600 MiB",
          "ffmpeg 3000 MiB")
print_table(header, rows, text_columns=1)
print(f"\nload average (1/5/15 min) after: {load()}")
shutil.rmtree(work)
