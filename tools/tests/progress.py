"""zamcv track's progress line: on a terminal only, with frames done of the
total, frames per second and time left, and cleared however the run ends."""

import os
import pty
import subprocess

from zamcv_cli import blocks, main, shifted, write_pgm

ERASE = b"\r\x1b[K"


def run_on_terminal(tools, *args):
    """Runs zamcv with standard error on a pseudo-terminal; returns (exit
    code, standard output, what the terminal received)."""
    controller, terminal = pty.openpty()
    with subprocess.Popen([tools.zamcv, *args], stdout=subprocess.PIPE, stderr=terminal) as run:
        os.close(terminal)
        received = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal is gone once zamcv has exited
                break
            if not chunk:
                break
            received += chunk
        stdout = run.stdout.read()
    os.close(controller)
    return run.returncode, stdout, received


def progress_shows_on_a_terminal_and_is_cleared_on_every_way_out(tools, work):
    scene = blocks(140, 110, seed=3)
    write_pgm(os.path.join(work, "a.pgm"), shifted(scene, 0, 0, 120, 90))
    write_pgm(os.path.join(work, "b.pgm"), shifted(scene, 1, 1, 120, 90))
    write_pgm(os.path.join(work, "big.pgm"), shifted(scene, 0, 0, 130, 100))
    frames = [os.path.join(work, name) for name in ("a.pgm", "b.pgm", "big.pgm")]
    # (case, arguments, exit code, what follows the last erase)
    cases = [
        ("built-in scene", ["track"], 0, b"", b" of 30 frames, "),
        ("a later frame fails", ["track", *frames], 2, b"zamcv: ", b" of 3 frames, "),
    ]
    failures = []
    for case, args, code, after, shown in cases:
        exit_code, _, received = run_on_terminal(tools, *args)
        last = received.rsplit(ERASE, 1)
        if exit_code != code:
            failures.append(f"{case}: exit {exit_code}, not {code}")
        if shown not in received or b" fps" not in received:
            failures.append(f"{case}: no progress line in {received!r}")
        if code == 0 and b"s left" not in received:
            failures.append(f"{case}: no time left in {received!r}")
        if len(last) != 2 or not last[1].startswith(after) or \
                (after == b"" and last[1]) or last[1].count(b"\n") > 1:
            failures.append(f"{case}: not cleared at the end: {received!r}")
    code, _, stderr = tools.run("track")
    if code != 0 or stderr:
        failures.append(f"not a terminal: exit {code}, stderr {stderr!r}")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main({case.__name__: case for case in (
        progress_shows_on_a_terminal_and_is_cleared_on_every_way_out,)})
