"""zamcv track beside the ffmpeg program on the same 640x480 videos of 600
frames, an MJPEG .avi and an H.264 .mp4, on all cores and pinned to two (as a
small CI machine has them), with the wall-clock time and the peak resident
memory of both:
  no output          against  ffmpeg -i IN -f null -
  -o out.avi         against  ffmpeg -i IN -c:v mjpeg -q:v 2 out.avi
  -o out.mp4         against  ffmpeg -i IN -c:v libx264 -preset veryfast -crf 20 out.mp4
(the encoder settings of tools/zamcv/video/VideoWriter.h). Then the peak
memory of each job for 600 and 3000 frames, and zamcv's overlapped run against
--sequential. The inputs are generated once and kept in RESULTS/inputs."""
import os
import shutil
import statistics
import subprocess
import sys
import time

from table import print_table

tools, results = sys.argv[1:3]
zamcv = os.path.join(tools, "zamcv")
ffmpeg = shutil.which("ffmpeg") or sys.exit("zamcv.py needs the ffmpeg program")
inputs = os.path.join(results, "inputs")
work = os.path.join(results, "zamcv")
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.makedirs(inputs, exist_ok=True)
REPEATS = 3

ALL_CORES = sorted(os.sched_getaffinity(0))
CORES = {"all": ALL_CORES, "2": ALL_CORES[:2]}

# The encoders of each input and output kind, as ffmpeg's arguments.
MJPEG = ["-c:v", "mjpeg", "-q:v", "2"]
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-crf", "20"]


def video(frames, extension):
    """The input of `frames` frames as MJPEG .avi or H.264 .mp4: test_video's
    moving texture transcoded by ffmpeg, so that the codec is known."""
    path = os.path.join(inputs, f"input_{frames}{extension}")
    if os.path.exists(path):
        return path
    source = os.path.join(inputs, f"source_{frames}.mp4")
    if not os.path.exists(source):
        subprocess.run([os.path.join(tools, "test_video"), "write", source, str(frames), "640", "480"],
                       check=True)
    encoder = MJPEG if extension == ".avi" else [*X264, "-pix_fmt", "yuv420p"]
    partial = os.path.join(inputs, f"partial{extension}")  # a stopped run leaves no input behind
    subprocess.run(ffmpeg_command(source, [*encoder, partial]), check=True)
    os.replace(partial, path)
    return path


def measure(command, cores):
    """Wall-clock seconds and peak resident KiB of one run as a child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             preexec_fn=lambda: os.sched_setaffinity(0, CORES[cores]))
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed")
    return seconds, usage.ru_maxrss


def output(name):
    """A path in the work folder, with nothing left there from the run before."""
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    if os.path.exists(path):
        os.remove(path)
    return path


# (job, zamcv's arguments after the input, ffmpeg's after "-i IN"), each list
# made anew for each run so that every run writes a fresh file.
JOBS = [
    ("no output", lambda: ["--tracks", output("t.csv")], lambda: ["-f", "null", "-"]),
    ("-o .avi", lambda: ["-o", output("out.avi")], lambda: [*MJPEG, output("ff.avi")]),
    ("-o .mp4", lambda: ["-o", output("out.mp4")], lambda: [*X264, output("ff.mp4")]),
]


def zamcv_command(path, args):
    return [zamcv, "track", path, "-q", *args]


def ffmpeg_command(path, args):
    return [ffmpeg, "-nostdin", "-v", "error", "-y", "-i", path, *args]


def compare(path, zamcv_args, ffmpeg_args, cores, repeats):
    """Medians of seconds and peak KiB for zamcv and ffmpeg, their runs
    alternated and each pair begun by the other side in turn, so that load
    on the machine falls on both alike."""
    runs = {"zamcv": [], "ffmpeg": []}
    for repeat in range(repeats):
        pair = [("zamcv", zamcv_command(path, zamcv_args())), ("ffmpeg", ffmpeg_command(path, ffmpeg_args()))]
        for side, command in pair if repeat % 2 == 0 else reversed(pair):
            runs[side].append(measure(command, cores))
    return {side: (statistics.median(s for s, _ in r), statistics.median(k for _, k in r))
            for side, r in runs.items()}


def mib(kib):
    return f"{kib / 1024:.1f}"


short = {extension: video(600, extension) for extension in (".avi", ".mp4")}
rows = []
peaks_600 = {}
for extension, path in short.items():
    for job, zamcv_args, ffmpeg_args in JOBS:
        for cores in CORES:
            result = compare(path, zamcv_args, ffmpeg_args, cores, REPEATS)
            (zs, zk), (fs, fk) = result["zamcv"], result["ffmpeg"]
            if cores == "all":
                peaks_600[(extension, job)] = (zk, fk)
            rows.append((f"{extension[1:]} -> {job}", cores, f"{zs:.2f}", f"{fs:.2f}", f"{zs / fs:.2f}",
                         mib(zk), mib(fk), f"{zk / fk:.2f}"))
header = ("zamcv track 640x480 x 600", "cores", "zamcv s", "ffmpeg s", "ratio",
          "zamcv MiB", "ffmpeg MiB", "ratio")
print_table(header, rows, text_columns=2)
print("ratio = zamcv / ffmpeg on the same file (medians of alternated runs); below 1 zamcv takes less.")

# Peak memory against the video's length: flat when the frames in flight are bounded.
long = video(3000, ".mp4")
rows = []
for job, zamcv_args, ffmpeg_args in JOBS:
    result = compare(long, zamcv_args, ffmpeg_args, "all", 1)
    zk, fk = peaks_600[(".mp4", job)]
    rows.append((f"mp4 -> {job}", mib(zk), mib(result["zamcv"][1]), mib(fk), mib(result["ffmpeg"][1])))
header = ("peak memory, 640x480", "zamcv 600 MiB", "zamcv 3000 MiB", "ffmpeg 600 MiB", "ffmpeg 3000 MiB")
print_table(header, rows, text_columns=1)

# zamcv's overlapped pipeline against --sequential, in frames a second.
rows = []
ROWS = [(".mp4", "out.mp4", "all"), ("folder", "frames", "all"), ("no output", None, "all"),
        (".mp4", "out.mp4", "2")]
for kind, name, cores in ROWS:
    seconds = {"overlapped": [], "sequential": []}
    for _ in range(3):  # interleaved, so that load falls on both alike
        for mode, flags in (("overlapped", []), ("sequential", ["--sequential"])):
            out = ["-o", output(name)] if name else []
            seconds[mode].append(measure(zamcv_command(short[".mp4"], [*out, *flags]), cores)[0])
    fps = {mode: 600 / statistics.median(times) for mode, times in seconds.items()}
    rows.append((kind, cores, f"{fps['overlapped']:.1f}", f"{fps['sequential']:.1f}",
                 f"{fps['overlapped'] / fps['sequential']:.2f}"))
header = ("zamcv track mp4 640x480 x 600", "cores", "overlapped fps", "sequential fps", "ratio")
print_table(header, rows, text_columns=2)
print("ratio = overlapped fps / sequential fps; above 1 the overlapped run is faster.")
shutil.rmtree(work)
