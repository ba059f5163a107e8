"""Paths of any length: zamcv reads images, folders and videos, writes videos,
frame folders and tracks files, and stages its outputs and sweeps a killed
run's staging folder, in folders whose paths are 250 to 400 characters long
as Windows counts them (past its 260), and near PATH_MAX elsewhere. Every run
ends in bounded time, with the outputs right or one clear line."""

import os

from zamcv_cli import case, drifting_frames, main

# A run that hangs (as remove_all did past 260 characters on Windows) fails here.
TIMEOUT = 120
# What a killed run leaves: a staging folder whose lock file nobody holds.
ABANDONED = ".zamcv-123"
LOCK_MARKER = b"zamcv staging folder\n"


def system_length(tools, path):
    """The length of an absolute path as the tool's system counts it: under
    Wine, Z: and the path."""
    return len(path) + (2 if tools.windows else 0)


def folder_of_length(tools, work, length):
    """A new folder inside `work` whose path is `length` characters long as
    the tool's system counts it, made of names of up to 100 characters."""
    path = work
    while True:
        room = length - system_length(tools, path) - 1
        if room < 1:
            break
        path = os.path.join(path, "d" * min(100, room))
    os.makedirs(path)
    return path


def run(tools, *args):
    """(exit code, stdout bytes, stderr) of a zamcv run, which must end within TIMEOUT."""
    return tools.run_bytes(*args, timeout=TIMEOUT)


def plant_abandoned_staging(folder):
    os.mkdir(os.path.join(folder, ABANDONED))
    with open(os.path.join(folder, ABANDONED, "zamcv.lock"), "wb") as lock:
        lock.write(LOCK_MARKER)


def runs_in(folder):
    """The runs of the table, in a folder holding three frames: images to
    tracks, the folder to a video, the video to a frame folder (with the
    tracks on standard output)."""
    frames = [os.path.join(folder, f"frame_{i}.pgm") for i in range(3)]
    out = lambda name: os.path.join(folder, name)
    return [
        ["track", *frames, "--tracks", out("images.csv"), "-q"],
        ["track", folder, "-o", out("clip.avi"), "--tracks", out("folder.csv"), "-q"],
        ["track", out("clip.avi"), "-o", out("marked"), "--tracks", "-", "-q"],
    ]


def outputs_of(folder):
    """What the runs wrote: each tracks file's bytes and the marked frames' names."""
    found = {}
    for name in ("images.csv", "folder.csv"):
        with open(os.path.join(folder, name), "rb") as tracks:
            found[name] = tracks.read()
    found["marked"] = sorted(os.listdir(os.path.join(folder, "marked")))
    return found


def leftovers(folder):
    return [name for name in os.listdir(folder) if name.startswith(".zamcv-")]


def check_long_folders(tools, work, lengths):
    short = os.path.join(work, "short")
    os.mkdir(short)
    drifting_frames(short, "frame", seed=11)
    expected_stdout = None
    for args in runs_in(short):
        code, stdout, stderr = run(tools, *args)
        assert code == 0, (args, stderr)
        expected_stdout = stdout
    expected = outputs_of(short)
    failures = []
    for length in lengths:
        folder = folder_of_length(tools, work, length)
        drifting_frames(folder, "frame", seed=11)
        plant_abandoned_staging(folder)
        for args in runs_in(folder):
            code, stdout, stderr = run(tools, *args)
            if code != 0:
                failures.append(f"{length}: {args[1:3]}: exit {code}: {stderr}")
        if failures:
            continue
        if outputs_of(folder) != expected:
            failures.append(f"{length}: outputs differ from those in a short folder")
        if stdout != expected_stdout:
            failures.append(f"{length}: --tracks - differs from the short folder's")
        if leftovers(folder):
            failures.append(f"{length}: left {leftovers(folder)}")
    assert not failures, "\n".join(failures)


@case
def paths_past_windows_260_or_near_path_max_are_read_written_and_swept(tools, work):
    if tools.windows:
        check_long_folders(tools, work, [240, 300, 380])
    else:
        # Files of 4000 to 4080 characters, with the staging folder's inside PATH_MAX.
        check_long_folders(tools, work, [3990, 4060])


@case
def outputs_whose_staging_passes_path_max_fail_in_one_line(tools, work):
    if tools.windows:
        print("skipped: Windows has no such limit to pass")
        return 77
    # The tracks file fits PATH_MAX (4095), its staging folder's lock file does not.
    folder = folder_of_length(tools, work, 4080)
    drifting_frames(folder, "frame", seed=11)
    code, _, stderr = run(tools, "track", folder, "--tracks", os.path.join(folder, "t.csv"), "-q")
    assert code == 2 and len(stderr.splitlines()) == 1, (code, stderr)
    assert "t.csv" in stderr, stderr
    assert sorted(os.listdir(folder)) == [f"frame_{i}.pgm" for i in range(3)], os.listdir(folder)


if __name__ == "__main__":
    main()
