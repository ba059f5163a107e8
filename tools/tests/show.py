"""zamcv track --show under Xvfb, through the real tool: the window appears
under its name and shows the annotated frames that -o writes, q ends the run
with exit 0 and every output finished; without a display, or in a build
without the window, --show is refused in one line before any work. A case
needing Xvfb is skipped where Xvfb, xdotool or ImageMagick is missing."""

import os
import shutil
import subprocess
import sys
import time

from zamcv_cli import SKIPPED, blocks, case, main, shifted, write_pgm

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "preview"))
from preview import Display, wait_for  # noqa: E402

WIDTH, HEIGHT, FRAMES = 200, 150, 300
NO_PREVIEW = "zamcv: --show: this build of zamcv has no preview window\n"


def pan(work):
    """A folder of FRAMES frames panning over a blocks picture (images are shown at 10 fps)."""
    scene = blocks(WIDTH + FRAMES, HEIGHT, seed=3, block=8)
    folder = os.path.join(work, "pan")
    os.mkdir(folder)
    for i in range(FRAMES):
        write_pgm(os.path.join(folder, f"f{i:04d}.pgm"), shifted(scene, i, 0, WIDTH, HEIGHT))
    return folder


def rgb(*images):
    return subprocess.run(["convert", *images, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def suppress_highgui_leaks():
    """Under AddressSanitizer: ignores the leaks of the libraries under highgui,
    not of zamcv, in the runs that open a window."""
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "preview", "lsan.supp")
    os.environ["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                        "suppressions=" + suppressions,
                                                        "print_suppressions=0"]))


def refusal(tools, work):
    """zamcv track --show's stderr without a display, checking nothing is left."""
    saved = {name: os.environ.pop(name) for name in ("DISPLAY", "WAYLAND_DISPLAY")
             if name in os.environ}
    try:
        code, stdout, stderr = tools.run("track", "--show", "-o", os.path.join(work, "out.png"))
    finally:
        os.environ.update(saved)
    assert code == 2 and stdout == "", (code, stdout, stderr)
    assert not os.path.exists(os.path.join(work, "out.png")) and os.listdir(work) == []
    return stderr


@case
def show_is_refused_in_one_line_without_a_display(tools, work):
    stderr = refusal(tools, work)
    assert stderr in (NO_PREVIEW, "zamcv: --show: cannot show a window: neither DISPLAY nor "
                                  "WAYLAND_DISPLAY is set\n"), stderr


@case
def show_window_shows_the_annotated_frames_and_q_ends_with_finished_outputs(tools, work):
    if refusal(tools, work) == NO_PREVIEW:
        return SKIPPED
    for program in ("Xvfb", "xdotool", "import", "convert"):
        if not shutil.which(program):
            print("skipped: %s is not installed" % program)
            return SKIPPED
    frames = pan(work)
    out, tracks, report = (os.path.join(work, name) for name in ("out", "t.csv", "r.html"))
    suppress_highgui_leaks()
    with Display() as display:
        os.environ["DISPLAY"] = display.name
        process = tools.start("track", frames, "--show", "-o", out, "--tracks", tracks,
                              "--report", report, "-q")
        window = display.run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^zamcv track: ", timeout=60).split()[-1]
        shot = os.path.join(work, "shot.png")
        def shows_a_frame():
            display.run("import", "-window", window, shot)
            return len(rgb(shot)) == WIDTH * HEIGHT * 3
        wait_for(shows_a_frame, "the window shows no frame of the input's size")
        time.sleep(0.5)
        display.run("import", "-window", window, shot)
        display.run("xdotool", "windowfocus", "--sync", window)
        display.run("xdotool", "key", "q")
        _, stderr = process.communicate(timeout=60)
    assert process.returncode == 0 and stderr == "", (process.returncode, stderr)
    written = sorted(os.listdir(out))
    assert 0 < len(written) < FRAMES, f"q did not end the run: {len(written)} frames written"
    seen = rgb(shot)
    assert any(rgb(os.path.join(out, name)) == seen for name in written), \
        "the window shows none of the annotated frames"
    with open(tracks) as rows:
        last = rows.read().splitlines()[-1]
    assert int(last.split(",")[1]) == len(written) - 1, last
    with open(report, encoding="utf-8") as page:
        assert page.read().rstrip().endswith("</html>")


def image_size(path):
    done = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True)
    return tuple(int(n) for n in done.stdout.split())


@case
def show_window_of_a_4k_input_fits_a_small_screen_with_its_aspect(tools, work):
    if refusal(tools, work) == NO_PREVIEW:
        return SKIPPED
    for program in ("Xvfb", "xdotool", "import", "identify", "ffmpeg"):
        if not shutil.which(program):
            print("skipped: %s is not installed" % program)
            return SKIPPED
    big = os.path.join(work, "big.mkv")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=3840x2160:rate=5", "-frames:v", "40", "-c:v", "mjpeg", big],
                   check=True)
    suppress_highgui_leaks()
    # (screen, the largest window that fits it at 16:9)
    for screen, fitted in (("800x600", (800, 450)), ("500x700", (500, 281))):
        with Display(screen) as display:
            os.environ["DISPLAY"] = display.name
            process = tools.start("track", big, "--show", "-q", "--max-corners", "20")
            window = display.run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 "^zamcv track: ", timeout=60).split()[-1]
            shot = os.path.join(work, "shot.png")
            sizes = []
            def shows_a_frame():
                display.run("import", "-window", window, shot)
                sizes.append(image_size(shot))
                return len(sizes) > 1 and sizes[-1] == sizes[-2] and sizes[-1][0] > 100
            wait_for(shows_a_frame, "the window shows no frame")
            display.run("xdotool", "windowfocus", "--sync", window)
            display.run("xdotool", "key", "q")
            _, stderr = process.communicate(timeout=60)
            assert process.returncode == 0, (process.returncode, stderr)
        width, height = sizes[-1]
        screen_width, screen_height = map(int, screen.split("x"))
        assert width <= screen_width and height <= screen_height, (screen, sizes[-1])
        assert abs(width - fitted[0]) <= 1 and abs(height - fitted[1]) <= 1, (screen, sizes[-1])


@case
def many_inputs_show_their_windows_one_after_another(tools, work):
    if refusal(tools, work) == NO_PREVIEW:
        return SKIPPED
    if not shutil.which("Xvfb"):
        print("skipped: Xvfb is not installed")
        return SKIPPED
    clips = [os.path.join(work, name) for name in ("a.avi", "b.avi", "c.avi")]
    for clip in clips:
        tools.video(clip, 10, 96, 64)
    status = os.path.join(work, "status.jsonl")
    suppress_highgui_leaks()
    with Display() as display:
        os.environ["DISPLAY"] = display.name
        code, _, stderr = tools.run("track", *clips, "--show=fast", "--jobs", "3", "-q",
                                    "--status", status)
    assert code == 0, stderr
    with open(status) as lines:
        assert [line.count('"state": "done"') for line in lines] == [1, 1, 1]


if __name__ == "__main__":
    main()
