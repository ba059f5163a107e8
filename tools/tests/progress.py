"""zamcv track's progress line: on a terminal only, with frames done of the
total, frames per second and time left, and cleared however the run ends,
Ctrl-C included."""

import os
import pty
import select
import signal
import subprocess

from zamcv_cli import SKIPPED, case, main

ERASE = b"\r\x1b[K"


def run_on_terminal(tools, *args, interrupt=False):
    """Runs zamcv with standard error on a pseudo-terminal; with `interrupt`,
    sends SIGINT once the progress line shows. Returns (exit code, what the
    terminal received)."""
    controller, terminal = pty.openpty()
    with subprocess.Popen([*tools.launcher, tools.zamcv, *args], stdout=subprocess.DEVNULL,
                          stderr=terminal) as run:
        os.close(terminal)
        received = b""
        while True:
            ready, _, _ = select.select([controller], [], [], 60)
            try:
                chunk = os.read(controller, 4096) if ready else b""
            except OSError:  # the terminal is gone once zamcv has exited
                break
            if not chunk:
                break
            received += chunk
            if interrupt and b" fps" in received:
                run.send_signal(signal.SIGINT)
                interrupt = False
    os.close(controller)
    return run.returncode, received


@case
def progress_shows_on_a_terminal_and_is_cleared_on_every_way_out(tools, work):
    if tools.windows:
        print("skipped: Wine's console adds cursor sequences of its own to what a program writes")
        return SKIPPED
    video = os.path.join(work, "long.avi")
    tools.video(video, 400, 320, 240)
    tracks = os.path.join(work, "tracks.csv")
    # (case, arguments, interrupted, exit code, total shown, what follows the last erase)
    cases = [
        ("built-in scene", ["track"], False, 0, b" of 30 frames, ", b""),
        ("Ctrl-C", ["track", video, "--max-corners", "500", "--tracks", tracks], True, 130,
         b" of 400 frames, ", b"zamcv: "),
    ]
    failures = []
    for case, args, interrupted, code, shown, after in cases:
        exit_code, received = run_on_terminal(tools, *args, interrupt=interrupted)
        last = received.rsplit(ERASE, 1)
        if exit_code != code:
            failures.append(f"{case}: exit {exit_code}, not {code}")
        if shown not in received or b" fps, " not in received or b" s left" not in received:
            failures.append(f"{case}: no progress line in {received[:200]!r}")
        if len(last) != 2 or not last[1].startswith(after) or (after == b"" and last[1]) or \
                last[1].count(b"\n") > 1:
            failures.append(f"{case}: not cleared at the end: {received[-200:]!r}")
    left = [name for name in os.listdir(work) if name != "long.avi"]
    if left:
        failures.append(f"Ctrl-C: the tracks file or its temporary place was left: {left}")
    code, _, stderr = tools.run("track")
    if code != 0 or stderr:
        failures.append(f"not a terminal: exit {code}, stderr {stderr!r}")
    code, received = run_on_terminal(tools, "track", "-q")
    if code != 0 or received:
        failures.append(f"quiet: exit {code}, terminal got {received!r}")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
