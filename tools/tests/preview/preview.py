"""The preview window under Xvfb, through show_frames (which shows known
frames as the tool would): the window appears under its name and shows the
frame, keys pause, step and end the run with its output finished, closing the
window ends it, frames keep their pace; without a display, one line. A case
needing Xvfb exits 77 (skipped) where Xvfb, xdotool or ImageMagick is missing."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
WIDTH, HEIGHT = 160, 120  # show_frames' frame size
TITLE = "clip \u00e9t\u00e9 01.mp4"


class Display:
    """An Xvfb server of its own, on a display number it picks, with a screen
    of `screen` pixels ("640x480")."""

    def __init__(self, screen="640x480"):
        self.screen = screen

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen + "x24", "-nolisten",
             "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.name = ":" + numbers.readline().strip()
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = self.name
        return env

    def run(self, *args, timeout=30):
        return subprocess.run(args, env=self.env(), capture_output=True, text=True,
                              timeout=timeout, check=True).stdout


class Helper:
    """show_frames running on a display, with its frames in a folder of its own."""

    def __init__(self, args, display, folder, fps, frames):
        self.display, self.folder, self.frames = display, folder, frames
        self.process = subprocess.Popen(
            [args.show_frames, TITLE, str(fps), str(frames), folder], env=display.env(),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    @property
    def window(self):
        """The id of the window shown under its title, looked up each time:
        the toolkit may replace the first window it makes before showing one."""
        return self.display.run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "^%s$" % TITLE, timeout=30).split()[-1]

    def key(self, name):
        self.display.run("xdotool", "windowfocus", "--sync", self.window)
        self.display.run("xdotool", "key", name)

    def pixels(self, *images):
        return subprocess.run(["convert", *images, "-depth", "8", "rgb:-"], capture_output=True,
                              check=True).stdout

    def frame_on_screen(self):
        """The index of the frame the window shows, waiting until it shows one."""
        found = []
        wait_for(lambda: found.append(self.frame_shown()) or found[-1] is not None,
                 "the window shows none of the frames")
        return found[-1]

    def pause(self):
        """Presses space; returns the frame shown once it stays for half a second
        (a busy machine may be slow to react)."""
        self.key("space")
        shots = [self.frame_on_screen()]
        def steady():
            time.sleep(0.5)
            shots.append(self.frame_on_screen())
            return shots[-1] == shots[-2]
        wait_for(steady, "space did not pause")
        return shots[-1]

    def frame_shown(self):
        """The index of the frame the window shows, or None."""
        shot = os.path.join(self.folder, "shot.png")
        self.display.run("import", "-window", self.window, shot)
        seen = self.pixels(shot)
        if not hasattr(self, "known"):
            self.known = self.pixels(*[os.path.join(self.folder, "frame-%d.png" % k)
                                       for k in range(self.frames)])
        size = WIDTH * HEIGHT * 3
        if len(seen) != size:
            return None  # not yet sized to the frame
        for k in range(self.frames):
            if self.known[k * size:(k + 1) * size] == seen:
                return k
        return None

    def finish(self, timeout=60):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, err

    def shown_at(self):
        """{index: milliseconds since the first} of the frames shown, from the
        helper's finished output."""
        assert not os.path.exists(os.path.join(self.folder, "shown.txt.part"))
        with open(os.path.join(self.folder, "shown.txt")) as listing:
            return dict(map(int, line.split()) for line in listing)

    def shown(self):
        return list(self.shown_at())


def window_shows_each_frame_and_q_ends_with_outputs_finished(args, display, folder):
    helper = Helper(args, display, folder, 10, 200)
    on_screen = helper.frame_on_screen()
    helper.key("q")
    code, err = helper.finish()
    assert code == 0 and err == "", (code, err)
    shown = helper.shown()
    assert shown == list(range(len(shown))) and on_screen in shown, (on_screen, shown)
    assert len(shown) < 200, "q did not end the run"


def wait_for(condition, what, timeout=20):
    """Waits until condition() is true; fails naming `what` after `timeout` s."""
    end = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < end, what
        time.sleep(0.1)


def space_pauses_and_n_steps_one_frame(args, display, folder):
    helper = Helper(args, display, folder, 10, 400)
    paused = helper.pause()
    time.sleep(1)
    assert helper.frame_on_screen() == paused, "frames went on while paused"
    helper.key("n")
    wait_for(lambda: helper.frame_on_screen() != paused, "n showed no frame")
    assert helper.frame_on_screen() == paused + 1, "n did not show exactly the next frame"
    time.sleep(1)
    assert helper.frame_on_screen() == paused + 1, "n resumed the run"
    helper.key("space")
    wait_for(lambda: helper.frame_on_screen() > paused + 3, "space did not resume")
    helper.key("Escape")
    code, err = helper.finish()
    assert code == 0 and err == "", (code, err)
    assert helper.shown()[paused:paused + 2] == [paused, paused + 1]


def closing_the_window_ends_the_run(args, display, folder):
    helper = Helper(args, display, folder, 10, 400)
    helper.frame_on_screen()
    display.run(args.close_window, helper.window)
    code, err = helper.finish(timeout=30)
    assert code == 0 and err == "", (code, err)
    assert 0 < len(helper.shown()) < 400


def frames_keep_their_pace(args, display, folder):
    helper = Helper(args, display, folder, 5, 8)
    code, err = helper.finish(timeout=30)
    assert code == 0 and err == "", (code, err)
    shown = helper.shown_at()
    assert list(shown) == list(range(8))
    # Frames 1/5 s apart: the last comes 7/5 s after the first, at the earliest.
    assert shown[7] >= 1390, shown
    fast = os.path.join(folder, "fast")
    os.mkdir(fast)
    helper = Helper(args, display, fast, 0, 8)
    assert helper.finish()[0] == 0 and helper.shown() == list(range(8))


def a_signal_ends_a_paused_run(args, display, folder):
    helper = Helper(args, display, folder, 10, 200)
    helper.pause()
    helper.process.send_signal(signal.SIGTERM)
    code, err = helper.finish(timeout=5)
    assert code == 128 + signal.SIGTERM, (code, err)
    assert not os.path.exists(os.path.join(folder, "shown.txt"))


def refused_in_one_line_without_a_display(args, folder):
    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for env, reason in ((bare, "neither DISPLAY nor WAYLAND_DISPLAY is set"),
                        (dict(bare, DISPLAY=":4093"), "cannot open display :4093")):
        done = subprocess.run([args.show_frames, TITLE, "10", "3", folder], env=env,
                              capture_output=True, text=True, timeout=30)
        assert done.returncode == 2, (done.returncode, done.stderr)
        assert done.stderr == "show_frames: cannot show a window: %s\n" % reason, done.stderr
        assert not os.path.exists(os.path.join(folder, "shown.txt"))


def main():
    cases = {f.__name__: f for f in (window_shows_each_frame_and_q_ends_with_outputs_finished,
                                     space_pauses_and_n_steps_one_frame,
                                     closing_the_window_ends_the_run, frames_keep_their_pace,
                                     a_signal_ends_a_paused_run,
                                     refused_in_one_line_without_a_display)}
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--show-frames", required=True)
    parser.add_argument("--close-window", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        if args.case == "refused_in_one_line_without_a_display":
            cases[args.case](args, folder)
            return 0
        for program in ("Xvfb", "xdotool", "import", "convert"):
            if not shutil.which(program):
                print("skipped: %s is not installed" % program)
                return SKIPPED
        with Display() as display:
            cases[args.case](args, display, folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
