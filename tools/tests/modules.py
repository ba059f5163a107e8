"""The image codecs and the preview window are modules that zamcv loads only
for the runs that need them: a zamcv with no module beside it runs every
video-only run as the full build does, and a run that needs a missing module
fails in one line naming it and the reason, before any work, leaving nothing
behind; where the window comes in a package of its own (not on Windows), --show
names that package. zamcv itself loads neither imgcodecs nor highgui at start-up."""

import copy
import os
import re
import shutil
import struct
import subprocess

from zamcv_cli import SKIPPED, blocks, case, changes, main, shifted, snapshot, write_pgm

NO_PREVIEW = "zamcv: --show: this build of zamcv has no preview window\n"


def alone(tools, work):
    """The tools with zamcv copied into a folder of its own, where it finds no
    module. A Windows zamcv finds the tree's DLLs on WINEPATH instead of beside it."""
    folder = os.path.join(work, "alone")
    os.mkdir(folder)
    lone = copy.copy(tools)
    lone.zamcv = os.path.join(folder, os.path.basename(tools.zamcv))
    shutil.copy2(tools.zamcv, lone.zamcv)
    if tools.windows:
        os.environ["WINEPATH"] = ";".join(filter(None, [os.environ.get("WINEPATH"),
                                                        os.path.dirname(tools.zamcv)]))
    return lone


def make_inputs(tools, work):
    scene = blocks(160, 120, seed=7)
    write_pgm(os.path.join(work, "a.pgm"), shifted(scene, 0, 0, 120, 90))
    write_pgm(os.path.join(work, "b.pgm"), shifted(scene, 2, 1, 120, 90))
    os.mkdir(os.path.join(work, "seq"))
    for i in range(3):
        write_pgm(os.path.join(work, "seq", f"f{i}.pgm"), shifted(scene, i, i, 120, 90))
    tools.video(os.path.join(work, "clip.avi"), 6, 96, 64)
    tools.video(os.path.join(work, "clip.mp4"), 6, 96, 64)
    tools.video(os.path.join(work, "other.mp4"), 4, 80, 64)
    with open(os.path.join(work, "old.png"), "wb") as earlier:
        earlier.write(b"an earlier run's output")


@case
def runs_of_video_only_need_no_module_and_give_what_the_full_build_gives(tools, work):
    make_inputs(tools, work)
    lone = alone(tools, work)
    runs = [
        ["--version"],
        ["track", "clip.avi", "--tracks", "t.csv", "-q"],
        ["track", "clip.mp4", "-o", "out.avi", "--tracks", "t.csv", "-q"],
        ["track", "clip.avi", "other.mp4", "--tracks", "{stem}.csv", "-q"],
        ["track", "-o", "scene.mp4", "--tracks", "t.csv", "-q"],
        ["info", "clip.avi", "clip.mp4"],
    ]
    if not tools.windows and shutil.which("ffmpeg"):
        # Every container the tool tells from an image by its first bytes.
        for name, encoder in (("clip.mkv", ["-c", "copy"]), ("clip.ts", ["-c", "copy"]),
                              ("clip.flv", ["-c", "copy"]), ("clip.mpg", ["-c:v", "mpeg2video"]),
                              ("clip.ogv", ["-c:v", "libtheora"]), ("clip.asf", ["-c:v", "wmv2"]),
                              ("clip.y4m", ["-pix_fmt", "yuv420p"]),
                              ("clip.mov", ["-c", "copy", "-movflags", "faststart"])):
            subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(work, "clip.mp4"), *encoder,
                            os.path.join(work, name)], check=True)
            runs.append(["track", name, "--tracks", "t.csv", "-q"])
        # A QuickTime file whose first box is not ftyp (older writers): the
        # same file, its ftyp box renamed free, which readers skip.
        with open(os.path.join(work, "clip.mov"), "rb") as mov:
            movie = bytearray(mov.read())
        movie[4:8] = b"free"
        with open(os.path.join(work, "old.mov"), "wb") as old:
            old.write(movie)
        runs.append(["track", "old.mov", "--tracks", "t.csv", "-q"])
    tracks = [os.path.join(work, name) for name in ("t.csv", "clip.csv", "other.csv")]
    for args in runs:
        results = []
        for each in (tools, lone):
            for path in filter(os.path.exists, tracks):
                os.remove(path)
            code, stdout, stderr = each.run(*args, cwd=work)
            assert code == 0, (args, each.zamcv, stderr)
            written = {}
            for path in filter(os.path.exists, tracks):
                with open(path) as rows:
                    written[path] = rows.read()
            results.append((stdout, written))
        assert results[0] == results[1], args


@case
def runs_that_need_a_missing_module_fail_in_one_line_naming_it_before_any_work(tools, work):
    make_inputs(tools, work)
    lone = alone(tools, work)
    saved = {name: os.environ.pop(name) for name in ("DISPLAY", "WAYLAND_DISPLAY")
             if name in os.environ}
    try:
        preview = tools.run("track", "clip.avi", "--show", cwd=work)[2] != NO_PREVIEW
    finally:
        os.environ.update(saved)
    codecs, window = "zamcv-image-codecs", "zamcv-preview"
    cases = [
        ("an image output", ["track", "clip.avi", "-o", "old.png", "--tracks", "t.csv"], codecs),
        ("a folder of frames", ["track", "clip.avi", "--tracks", "t.csv", "-o", "frames"], codecs),
        ("the report's key frames", ["track", "clip.avi", "--tracks", "t.csv", "--report",
                                     "r.html"], codecs),
        ("a folder of images", ["track", "seq", "--tracks", "t.csv"], codecs),
        ("two images", ["track", "a.pgm", "b.pgm", "--tracks", "t.csv"], codecs),
        ("one image", ["track", "a.pgm"], codecs),
        ("corners", ["corners", "a.pgm", "-o", "old.png"], codecs),
        ("match", ["match", "a.pgm", "b.pgm"], codecs),
    ]
    if preview:
        cases.append(("the preview", ["track", "clip.avi", "--show", "--tracks", "t.csv"], window))
    before = snapshot(work)
    failures = []
    for name, args, module in cases:
        code, stdout, stderr = lone.run(*args, cwd=work)
        start = "zamcv: "
        if module == window and not tools.windows:
            start += "--show: install the package zamcv-preview: "
        line = re.escape(start) + r"[^\n]*" + re.escape(module) + r"\.(so|dll): cannot be loaded: \S.*\n"
        if code != 2 or stdout or not re.fullmatch(line, stderr):
            failures.append(f"{name}: exit {code}, stdout {stdout!r}, stderr {stderr!r}")
        if snapshot(work) != before:
            failures.append(f"{name}: work folder changed: {changes(before, snapshot(work))}")
            before = snapshot(work)
    assert not failures, "\n".join(failures)


def mapped_end(elf):
    """Where the last segment that the loader maps from an ELF file ends."""
    wide = elf[4] == 2  # ELFCLASS64
    phoff, = struct.unpack_from("<Q" if wide else "<I", elf, 32 if wide else 28)
    phentsize, phnum = struct.unpack_from("<HH", elf, 54 if wide else 42)
    ends = []
    for i in range(phnum):
        at = phoff + i * phentsize
        if wide:
            kind, _, offset, _, _, size = struct.unpack_from("<IIQQQQ", elf, at)
        else:
            kind, offset, _, _, size = struct.unpack_from("<IIIII", elf, at)
        if kind == 1:  # PT_LOAD
            ends.append(offset + size)
    return max(ends)


@case
def a_module_cut_short_or_not_a_file_is_refused_in_one_line(tools, work):
    if tools.windows:
        print("skipped: Windows has no FIFOs, and LoadLibrary refuses a file cut short itself")
        return SKIPPED
    make_inputs(tools, work)
    lone = alone(tools, work)
    # Where zamcv looks for the module: the path that its missing-module line names.
    stderr = lone.run("corners", "a.pgm", cwd=work)[2]
    found = re.search(r"zamcv: (.*zamcv-image-codecs\.so): cannot be loaded", stderr)
    assert found, stderr
    module = found.group(1)
    beside_zamcv = os.path.relpath(module, os.path.dirname(lone.zamcv))
    with open(os.path.join(os.path.dirname(tools.zamcv), beside_zamcv), "rb") as real:
        whole = real.read()
    os.makedirs(os.path.dirname(module), exist_ok=True)

    def write(part):
        with open(module, "wb") as cut:
            cut.write(part)
    # (case, how the module is made, what the line must say)
    cases = [
        ("cut short in its last segment", lambda: write(whole[:mapped_end(whole) - 64]), "cut short"),
        ("cut short in its header", lambda: write(whole[:40]), "cannot be loaded"),
        ("a FIFO", lambda: os.mkfifo(module), "not a regular file"),
    ]
    failures = []
    for name, make, named in cases:
        make()
        try:
            done = subprocess.run([*lone.prefix, lone.zamcv, "corners", "a.pgm"], cwd=work,
                                  capture_output=True, text=True, timeout=60)
            code, stderr = done.returncode, done.stderr
        except subprocess.TimeoutExpired:
            code, stderr = "none (it hung)", ""
        finally:
            os.remove(module)
        if code != 2 or stderr.count("\n") != 1 or named not in stderr:
            failures.append(f"{name}: exit {code}, stderr {stderr!r}")
    assert not failures, "\n".join(failures)


@case
def zamcv_starts_without_the_image_codecs_or_the_window_libraries(tools, work):
    if tools.windows or not shutil.which("ldd"):
        print("skipped: ldd lists the libraries of Linux programs only")
        return SKIPPED
    loaded = subprocess.run(["ldd", tools.zamcv], capture_output=True, text=True,
                            check=True).stdout
    found = [name for name in ("opencv_imgcodecs", "opencv_highgui", "gdal", "libQt")
             if name in loaded]
    assert not found, found


if __name__ == "__main__":
    main()
