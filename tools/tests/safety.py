"""zamcv with a user's files: a run stopped by a signal leaves nothing and
exits 128 + the signal's number, a completed run replaces an earlier output
with a whole new one and leaves no temporary file, and a write that fails (the
file-size limit, a full disk) ends the run with one line and leaves the
earlier output as it was."""

import fcntl
import os
import shutil
import signal
import stat
import subprocess
import time

from zamcv_cli import (SKIPPED, blocks, case, changes, main, png_size, shifted, snapshot,
                       user_without_root, write_pgm)

EARLIER = b"an earlier run's output"


def staged_files(work):
    """The files under the tool's temporary folders, with their sizes."""
    found = []
    for root, _, files in os.walk(work):
        if ".zamcv-" in root:
            found += [os.path.getsize(os.path.join(root, name)) for name in files]
    return found


def wait_for_staged_data(run, work):
    """Waits until the run has written its first frames: a staged file that has data."""
    deadline = time.monotonic() + 300
    while run.poll() is None and not any(staged_files(work)) and time.monotonic() < deadline:
        time.sleep(0.005)


@case
def interrupted_run_leaves_nothing_and_exits_128_plus_signal(tools, work):
    video = os.path.join(work, "long.avi")
    tools.video(video, 400, 320, 240)
    # The same frames as a folder of images, made by the tool itself.
    folder = os.path.join(work, "long")
    code, _, stderr = tools.run("track", video, "-q", "--max-corners", "1", "-o", folder)
    assert code == 0, stderr
    # (signal, input, output, an earlier output of that name)
    cases = [(signal.SIGINT, video, "frames", False), (signal.SIGTERM, video, "movie.mp4", True),
             (signal.SIGINT, video, "movie.avi", False), (signal.SIGINT, video, "earlier.avi", True),
             (signal.SIGTERM, folder, "earlier_frames", True)]
    if tools.windows:
        cases = [case for case in cases if case[0] != signal.SIGTERM]
    failures = []
    for sig, source, name, earlier in cases:
        out = os.path.join(work, name)
        if earlier:
            # An earlier video, or an earlier folder of frames.
            if not os.path.splitext(name)[1]:
                os.mkdir(out)
            with open(os.path.join(out, "frame_0000.png") if os.path.isdir(out) else out,
                      "wb") as old:
                old.write(EARLIER)
        before = snapshot(work)
        run = tools.start("track", source, "-o", out, "--max-corners", "500")
        wait_for_staged_data(run, work)
        run.send_signal(sig)
        stdout, stderr = run.communicate(timeout=300)
        case = f"{sig.name} from {os.path.basename(source)} into {name}"
        if run.returncode != 128 + sig.value:
            failures.append(f"{case}: exit {run.returncode}, not {128 + sig.value}")
        if stderr.count("\n") != 1 or sig.name not in stderr:
            failures.append(f"{case}: stderr is not one line naming {sig.name}: {stderr!r}")
        if stdout:
            failures.append(f"{case}: a summary was printed: {stdout!r}")
        if snapshot(work) != before:
            failures.append(f"{case}: work folder changed: {changes(before, snapshot(work))}")
    assert not failures, "\n".join(failures)


@case
def completed_run_replaces_earlier_output_whole(tools, work):
    scene = blocks(140, 110, seed=3)
    frames = []
    for i in range(3):
        frames.append(os.path.join(work, f"in_{i}.pgm"))
        write_pgm(frames[-1], shifted(scene, i, i, 120, 90))
    os.mkdir(os.path.join(work, "frames"))
    videos = ["movie.avi", "movie.mp4"]
    earlier = ["last.png", *videos, os.path.join("frames", "frame_0001.png"),
               os.path.join("frames", "notes.txt")]
    # Private modes, which a replacement must keep as writing over the file would.
    modes = {name: 0o600 if i % 2 else 0o640 for i, name in enumerate(earlier)}
    for name in earlier:
        with open(os.path.join(work, name), "wb") as old:
            old.write(EARLIER)
        os.chmod(os.path.join(work, name), modes[name])
    for name in ("last.png", *videos, "frames"):
        code, _, stderr = tools.run("track", *frames, "-o", os.path.join(work, name))
        assert code == 0, f"{name}: {stderr}"
    assert png_size(os.path.join(work, "last.png")) == (120, 90)
    assert png_size(os.path.join(work, "frames", "frame_0001.png")) == (120, 90)
    for video in videos:
        assert tools.video_info(os.path.join(work, video))["frames"] == 3, video
    if not tools.windows:  # Windows files carry no such modes
        for name in earlier:
            mode = stat.S_IMODE(os.stat(os.path.join(work, name)).st_mode)
            assert mode == modes[name], f"{name}: mode {mode:o}, was {modes[name]:o}"
    with open(os.path.join(work, "frames", "notes.txt"), "rb") as notes:
        assert notes.read() == EARLIER, "a file the run did not write was changed"
    left = [name for name in os.listdir(work) + os.listdir(os.path.join(work, "frames"))
            if name.startswith(".")]
    assert not left, f"temporary files left: {left}"


def output_kinds(tools, work):
    """(output name, zamcv arguments with OUT for the output) of every kind of
    output, with the inputs they read made in `work`."""
    clip = os.path.join(work, "clip.avi")
    tools.video(clip, 12, 320, 240)
    image = os.path.join(work, "scene.pgm")
    scene = blocks(320, 240, seed=5)
    write_pgm(image, scene)
    templ = os.path.join(work, "templ.pgm")
    write_pgm(templ, shifted(scene, 100, 80, 40, 30))
    return [("last.png", ["track", clip, "-q", "-o", "OUT"]),
            ("frames", ["track", clip, "-q", "-o", "OUT"]),
            ("movie.avi", ["track", clip, "-q", "-o", "OUT"]),
            ("movie.mp4", ["track", clip, "-q", "-o", "OUT"]),
            ("tracks.csv", ["track", clip, "-q", "--tracks", "OUT"]),
            ("report.html", ["track", clip, "-q", "--report", "OUT"]),
            ("corners.png", ["corners", image, "-q", "-o", "OUT"]),
            ("match.png", ["match", image, templ, "-q", "-o", "OUT"])]


def with_output(args, out):
    return [out if arg == "OUT" else arg for arg in args]


def put_earlier(out):
    """An earlier output at `out`: a file, or for a folder one earlier frame."""
    if os.path.splitext(out)[1]:
        with open(out, "wb") as old:
            old.write(EARLIER)
    else:
        os.mkdir(out)
        with open(os.path.join(out, "frame_0000.png"), "wb") as old:
            old.write(EARLIER)


def failed_writes(tools, folder, kinds, reason, limits=None):
    """Runs each kind into `folder` over its earlier output; returns what went
    wrong: a run that did not exit 2 with one line naming the output and
    `reason`, or that changed anything in the folder."""
    failures = []
    for name, args in kinds:
        out = os.path.join(folder, name)
        before = snapshot(folder)
        runner = tools.as_user(["prlimit", f"--fsize={limits[name]}", "--"]) if limits else tools
        code, stdout, stderr = runner.run(*with_output(args, out))
        # A folder output is named by the frame in it that failed.
        named = stderr.startswith(f"zamcv: {out}: ") or stderr.startswith(f"zamcv: {out}{os.sep}")
        if code != 2 or stderr.count("\n") != 1 or not named or reason not in stderr:
            failures.append(f"{name}: exit {code}, stderr {stderr!r}")
        if snapshot(folder) != before:
            failures.append(f"{name}: folder changed: {changes(before, snapshot(folder))}")
    return failures


def largest_file(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return max(os.path.getsize(os.path.join(path, name)) for name in os.listdir(path))


@case
def every_output_over_the_file_size_limit_fails_in_one_line_and_keeps_the_earlier_one(tools, work):
    if tools.windows:
        print("skipped: Windows programs have no file-size limit")
        return SKIPPED
    kinds = output_kinds(tools, work)
    # The limit is one byte below the largest file each output writes.
    full = os.path.join(work, "full")
    os.mkdir(full)
    limits = {}
    for name, args in kinds:
        out = os.path.join(full, name)
        code, _, stderr = tools.run(*with_output(args, out))
        assert code == 0, f"{name}: {stderr}"
        limits[name] = largest_file(out) - 1
    # The report's size moves with the times it holds, a few bytes a frame
    # from run to run: its limit is a tenth below, still inside its last write.
    limits["report.html"] = largest_file(os.path.join(full, "report.html")) * 9 // 10
    folder = os.path.join(work, "limited")
    os.mkdir(folder)
    for name, _ in kinds:
        put_earlier(os.path.join(folder, name))
    failures = failed_writes(tools, folder, kinds, "File too large", limits)
    assert not failures, "\n".join(failures)


@case
def every_output_on_a_full_filesystem_fails_in_one_line_and_keeps_the_earlier_one(tools, work):
    if tools.windows or os.geteuid() != 0 or not shutil.which("mount"):
        print("skipped: mounting a small filesystem takes root on Linux")
        return SKIPPED
    kinds = output_kinds(tools, work)
    disk = os.path.join(work, "disk")
    os.mkdir(disk)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", disk],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        print(f"skipped: cannot mount a tmpfs here: {mounted.stderr.strip()}")
        return SKIPPED
    try:
        for name, _ in kinds:
            put_earlier(os.path.join(disk, name))
        # Filled to the last byte, after the earlier outputs are in place.
        with open(os.path.join(disk, "filler"), "wb") as filler:
            try:
                while True:
                    filler.write(b"\0" * 65536)
                    filler.flush()
            except OSError:
                pass
        failures = failed_writes(tools, disk, kinds, "No space left on device")
    finally:
        subprocess.run(["umount", disk], check=True)
    assert not failures, "\n".join(failures)


def two_frames(work):
    scene = blocks(140, 110, seed=3)
    frames = [os.path.join(work, f"in_{i}.pgm") for i in range(2)]
    for i, frame in enumerate(frames):
        write_pgm(frame, shifted(scene, i, i, 120, 90))
    return frames


@case
def output_through_a_symbolic_link_replaces_its_target_and_keeps_the_link(tools, work):
    if tools.windows:
        return SKIPPED
    frames = two_frames(work)
    real = os.path.join(work, "real")
    os.mkdir(real)
    # (link, its target inside real/, whether the target exists already)
    links = [("last.png", "target.png", True), ("movie.avi", "movie.avi", True),
             ("tracks.csv", "tracks.csv", True), ("dangling.png", "new.png", False)]
    for link, target, exists in links:
        if exists:
            with open(os.path.join(real, target), "wb") as old:
                old.write(EARLIER)
            os.chmod(os.path.join(real, target), 0o600)
        os.symlink(os.path.join("real", target), os.path.join(work, link))
    for args in (["-o", "last.png", "--tracks", "tracks.csv"], ["-o", "movie.avi"],
                 ["-o", "dangling.png"]):
        code, _, stderr = tools.run("track", *frames, *args, cwd=work)
        assert code == 0, f"{args}: {stderr}"
    for link, target, exists in links:
        path = os.path.join(work, link)
        assert os.path.islink(path), f"{link} is no longer a link"
        assert os.readlink(path) == os.path.join("real", target), link
        with open(os.path.join(real, target), "rb") as written:
            assert written.read() != EARLIER, f"{target} was not replaced"
        if exists:
            mode = stat.S_IMODE(os.stat(path).st_mode)
            assert mode == 0o600, f"{target}: mode {mode:o}"
    assert png_size(os.path.join(real, "target.png")) == (120, 90)
    left = [name for name in os.listdir(work) + os.listdir(real) if name.startswith(".")]
    assert not left, f"temporary files left: {left}"


@case
def root_replacing_a_users_file_keeps_its_owner_and_group(tools, work):
    prefix, owner = user_without_root()
    if os.geteuid() != 0 or prefix is None or tools.windows:
        print("skipped: needs root and a user without root")
        return SKIPPED
    frames = two_frames(work)
    outputs = ["last.png", "tracks.csv", "movie.avi"]
    for name in outputs:
        path = os.path.join(work, name)
        with open(path, "wb") as old:
            old.write(EARLIER)
        os.chmod(path, 0o600)
        os.chown(path, *owner)
    code, _, stderr = tools.run("track", *frames, "-o", os.path.join(work, "last.png"),
                                "--tracks", os.path.join(work, "tracks.csv"))
    assert code == 0, stderr
    code, _, stderr = tools.run("track", *frames, "-o", os.path.join(work, "movie.avi"))
    assert code == 0, stderr
    for name in outputs:
        info = os.stat(os.path.join(work, name))
        assert (info.st_uid, info.st_gid) == owner, f"{name}: owned by {info.st_uid}:{info.st_gid}"
        assert stat.S_IMODE(info.st_mode) == 0o600, name


@case
def output_names_as_long_as_the_system_allows_are_written(tools, work):
    frames = two_frames(work)
    # 244 bytes: the longest names leave no room for a temporary name built on them.
    image, tracks, folder = ("i" * 240 + ".png", "t" * 240 + ".csv", "f" * 244)
    code, _, stderr = tools.run("track", *frames, "-o", image, "--tracks", tracks, cwd=work)
    assert code == 0, stderr
    code, _, stderr = tools.run("track", *frames, "-o", folder, cwd=work)
    assert code == 0, stderr
    code, _, stderr = tools.run("corners", frames[0], "-o", "c" * 240 + ".png", cwd=work)
    assert code == 0, stderr
    assert png_size(os.path.join(work, image)) == (120, 90)
    assert os.path.isfile(os.path.join(work, folder, "frame_0001.png"))
    assert os.path.getsize(os.path.join(work, tracks)) > 0
    left = [name for name in os.listdir(work) if name.startswith(".")]
    assert not left, f"temporary files left: {left}"


def fake_staging(work, name, lock_text):
    """A folder shaped like a run's staging folder, holding a lock file with that text."""
    folder = os.path.join(work, name)
    os.mkdir(folder)
    with open(os.path.join(folder, "partial.avi"), "wb") as partial:
        partial.write(b"half a video")
    if lock_text is not None:
        with open(os.path.join(folder, "zamcv.lock"), "w") as lock:
            lock.write(lock_text)
    return folder


def start_alone(tools, *args):
    """Starts zamcv in a process group of its own, so that killing the group
    kills the program itself, and not only a launcher in front of it."""
    return subprocess.Popen([*tools.prefix, *tools.launcher, tools.zamcv, *args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            start_new_session=True)


def kill_alone(run):
    os.killpg(run.pid, signal.SIGKILL)
    run.communicate(timeout=300)


def staging_folders(work):
    return {name for name in os.listdir(work) if name.startswith(".zamcv-")}


def wait_for_new_staging(run, work, known):
    """Waits until the run has a staging folder beside `known` with an output
    begun in it, beside its lock file: by then the run has swept the folders of
    killed runs. Returns its name."""
    deadline = time.monotonic() + 300
    while run.poll() is None and time.monotonic() < deadline:
        for name in staging_folders(work) - known:
            if set(os.listdir(os.path.join(work, name))) - {"zamcv.lock"}:
                return name
        time.sleep(0.005)
    raise AssertionError(f"no new staging folder: {run.communicate()}")


@case
def later_run_removes_what_killed_runs_left_and_nothing_else(tools, work):
    frames = two_frames(work)
    video = os.path.join(work, "long.avi")
    tools.video(video, 400, 320, 240)
    run = start_alone(tools, "track", video, "-o", os.path.join(work, "killed.avi"),
                      "--max-corners", "500")
    killed = wait_for_new_staging(run, work, set())
    kill_alone(run)
    marker = open(os.path.join(work, killed, "zamcv.lock")).read()
    # Not ours, or still in use: a user's folder of our prefix without a lock
    # file, one whose lock file holds other text, one whose name is not ours,
    # and on POSIX one whose lock another process holds; and the folder of a
    # run still going.
    kept = [fake_staging(work, ".zamcv-111", None), fake_staging(work, ".zamcv-222", "mine\n"),
            fake_staging(work, ".zamcv-notes", marker)]
    held = None
    if not tools.windows:
        kept.append(fake_staging(work, ".zamcv-333", marker))
        held = open(os.path.join(kept[-1], "zamcv.lock"))
        fcntl.flock(held, fcntl.LOCK_EX)
    live = start_alone(tools, "track", video, "-o", os.path.join(work, "live.avi"),
                       "--max-corners", "500")
    try:
        going = wait_for_new_staging(live, work, staging_folders(work))
        # Stopped, it holds its lock and its folder however fast it would
        # finish. Not under Wine, where a stopped run was seen to keep the
        # killed run's folder from being removed.
        if not tools.windows:
            os.killpg(live.pid, signal.SIGSTOP)
        code, _, stderr = tools.run("track", *frames, "-o", os.path.join(work, "out.png"))
        assert code == 0, stderr
        left = staging_folders(work)
    finally:
        kill_alone(live)
        if held:
            held.close()
    assert left == {os.path.basename(folder) for folder in kept} | {going}, left
    for folder in kept:
        assert os.path.isfile(os.path.join(folder, "partial.avi")), folder


if __name__ == "__main__":
    main()
