"""zamcv with a user's files: a run stopped by a signal leaves nothing and
exits 128 + the signal's number, and a completed run replaces an earlier
output with a whole new one and leaves no temporary file."""

import os
import signal
import stat
import time

from zamcv_cli import blocks, case, changes, main, png_size, shifted, snapshot, write_pgm

EARLIER = b"an earlier run's output"


def staged_files(work):
    """The files under the tool's temporary folders, with their sizes."""
    found = []
    for root, _, files in os.walk(work):
        if ".zamcv-" in root:
            found += [os.path.getsize(os.path.join(root, name)) for name in files]
    return found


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
        deadline = time.monotonic() + 300
        # Once the first frames are written: a staged file that has data.
        while run.poll() is None and not any(staged_files(work)) and time.monotonic() < deadline:
            time.sleep(0.005)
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


if __name__ == "__main__":
    main()
