"""zamcv with a user's files: a run stopped by a signal leaves nothing and
exits 128 + the signal's number, and a completed run replaces an earlier
output with a whole new one and leaves no temporary file."""

import fcntl
import os
import signal
import stat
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
    videos = ["movie.avi"] if tools.windows else ["movie.avi", "movie.mp4"]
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


@case
def later_run_removes_what_killed_runs_left_and_nothing_else(tools, work):
    if tools.windows:
        return SKIPPED
    frames = two_frames(work)
    video = os.path.join(work, "long.avi")
    tools.video(video, 400, 320, 240)
    run = tools.start("track", video, "-o", os.path.join(work, "killed.avi"),
                      "--max-corners", "500")
    wait_for_staged_data(run, work)
    run.send_signal(signal.SIGKILL)
    run.communicate(timeout=300)
    killed = [name for name in os.listdir(work) if name.startswith(".zamcv-")]
    assert killed, "the killed run left no staging folder to find"
    marker = open(os.path.join(work, killed[0], "zamcv.lock")).read()
    # Not ours, or still in use: a user's folder of our prefix without a lock
    # file, one whose lock file holds other text, one whose name is not ours,
    # and one whose lock a live process holds.
    kept = [fake_staging(work, ".zamcv-111", None), fake_staging(work, ".zamcv-222", "mine\n"),
            fake_staging(work, ".zamcv-notes", marker), fake_staging(work, ".zamcv-333", marker)]
    with open(os.path.join(kept[-1], "zamcv.lock")) as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        code, _, stderr = tools.run("track", *frames, "-o", os.path.join(work, "out.png"))
        assert code == 0, stderr
    left = sorted(name for name in os.listdir(work) if name.startswith(".zamcv-"))
    assert left == sorted(os.path.basename(folder) for folder in kept), left
    for folder in kept:
        assert os.path.isfile(os.path.join(folder, "partial.avi")), folder


if __name__ == "__main__":
    main()
