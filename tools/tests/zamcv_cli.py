"""Shared helpers for the zamcv tests: running the tool, making small frames,
reading PNG sizes, and running one named case of a test script."""

import argparse
import csv
import functools
import hashlib
import json
import os
import pwd
import random
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for the tests whose data is absent


class Tools:
    """Paths of the tool under test and its helpers, and the data folder."""

    def __init__(self, args, prefix=()):
        self.args = args
        self.prefix = list(prefix)  # runs zamcv through this, e.g. as another user
        # Runs every program, after the prefix: empty, or what runs programs
        # built for another platform (scripts/win32-run for Windows programs).
        self.launcher = [args.launcher] if args.launcher else []
        # Built for Windows: a Windows program receives SIGINT (as Ctrl+C) but
        # no SIGTERM from outside.
        self.windows = args.platform == "Windows"
        self.zamcv = args.zamcv
        self.data = args.data
        self.crop_image = args.crop_image
        self.video_frames = args.video_frames
        self.test_video = args.test_video
        self.track_reference = args.track_reference
        self.known_motion = args.known_motion
        self.readme = args.readme

    def run(self, *args, cwd=None):
        """Runs zamcv; returns (exit code, stdout, stderr)."""
        done = subprocess.run([*self.prefix, *self.launcher, self.zamcv, *args], cwd=cwd,
                              capture_output=True, text=True, timeout=600)
        return done.returncode, done.stdout, done.stderr

    def commands(self):
        """The commands that zamcv --help lists, from its command table, in order."""
        code, general, _ = self.run("--help")
        assert code == 0
        listing = general.split("commands:\n")[1].split("\n\n")[0]
        return re.findall(r"^  ([a-z]+)  ", listing, re.M)

    def usage(self, command):
        """The usage lines of zamcv COMMAND --help, without "usage: "."""
        code, help_text, _ = self.run(command, "--help")
        assert code == 0
        return [line[len("usage: "):] for line in help_text.split("\n\n")[0].split("\n")]

    def run_bytes(self, *args, timeout=600):
        """Runs zamcv; returns (exit code, stdout as bytes, stderr): for what
        must be compared byte for byte (text mode would read CRLF as LF)."""
        done = subprocess.run([*self.prefix, *self.launcher, self.zamcv, *args],
                              capture_output=True, timeout=timeout)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    def run_helper(self, helper, *args):
        """Runs one of the helper programs, which must succeed."""
        subprocess.run([*self.launcher, helper, *args], check=True)

    def start(self, *args):
        """Starts zamcv without waiting; the caller communicates with it."""
        return subprocess.Popen([*self.prefix, *self.launcher, self.zamcv, *args],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def as_user(self, prefix):
        return Tools(self.args, prefix)

    def video(self, path, frames, width, height, fps=25):
        """Writes a video of a textured scene moving to and fro."""
        subprocess.run([*self.launcher, self.test_video, "write", path, str(frames), str(width),
                        str(height), str(fps)], check=True)

    def video_info(self, path):
        """{"codec": ..., "rate": "N/D", "frames": ...} of a video, as the tool's
        video layer reads it."""
        done = subprocess.run([*self.launcher, self.test_video, "info", path], check=True,
                              capture_output=True, text=True)
        fields = dict(field.split("=") for field in done.stdout.split())
        return {"codec": fields["codec"], "rate": fields["rate"], "frames": int(fields["frames"])}

    def data_file(self, *parts):
        path = os.path.join(self.data, *parts)
        return path if os.path.exists(path) else None


def write_pgm(path, pixels):
    """Writes rows of 8-bit values as a binary PGM."""
    height, width = len(pixels), len(pixels[0])
    with open(path, "wb") as out:
        out.write(b"P5 %d %d 255\n" % (width, height))
        out.write(bytes(value for row in pixels for value in row))


def write_ppm(path, pixels):
    """Writes rows of (red, green, blue) values as a binary PPM."""
    height, width = len(pixels), len(pixels[0])
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        out.write(bytes(value for row in pixels for pixel in row for value in pixel))


def read_ppm(path):
    """(width, height, rows of (red, green, blue)) of a binary PPM as OpenCV writes it."""
    with open(path, "rb") as ppm:
        data = ppm.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    assert header, f"{path} is not an 8-bit PPM"
    width, height, pixels = int(header[1]), int(header[2]), data[header.end():]
    rows = [[tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def png_pixels(tools, work, png):
    """The rows of (red, green, blue) of a PNG, as OpenCV decodes it."""
    ppm = os.path.join(work, os.path.basename(png) + ".decoded.ppm")
    width, height = png_size(png)
    tools.run_helper(tools.crop_image, png, "0", "0", str(width), str(height), ppm)
    return read_ppm(ppm)[2]


def video_decoded(tools, work, video):
    """The frames of a video file, each as rows of (red, green, blue)."""
    folder = os.path.join(work, os.path.basename(video) + ".frames")
    os.mkdir(folder)
    tools.run_helper(tools.video_frames, video, os.path.join(folder, "%04d.ppm"))
    return [read_ppm(os.path.join(folder, name))[2] for name in sorted(os.listdir(folder))]


def blocks(width, height, seed, block=6):
    """A picture of flat blocks of random greys: strong corners everywhere."""
    rng = random.Random(seed)
    cells = [[rng.randrange(256) for _ in range(width // block + 1)]
             for _ in range(height // block + 1)]
    return [[cells[y // block][x // block] for x in range(width)] for y in range(height)]


def shifted(picture, dx, dy, width, height):
    """The width x height window of `picture` at offset (dx, dy)."""
    return [row[dx:dx + width] for row in picture[dy:dy + height]]


def drifting_frames(folder, stem, count=3, seed=5):
    """Writes `count` 120x90 frames STEM_0.pgm... into the folder (made if
    missing), a scene of blocks drifting 2 px right and 1 down a frame;
    returns their paths."""
    os.makedirs(folder, exist_ok=True)
    scene = blocks(180, 140, seed=seed, block=6)
    paths = []
    for i in range(count):
        paths.append(os.path.join(folder, f"{stem}_{i}.pgm"))
        write_pgm(paths[-1], shifted(scene, 2 * i, i, 120, 90))
    return paths


def snapshot(folder):
    """Every path under the folder with a digest of a regular file's contents,
    its permission bits, and the type of anything else."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as content:
                    kind = hashlib.sha256(content.read()).hexdigest()
            else:
                kind = stat.S_IFMT(info.st_mode)
            state[os.path.relpath(path, folder)] = (kind, stat.S_IMODE(info.st_mode))
    return state


def changes(before, after):
    return sorted(set(before.items()) ^ set(after.items()))


def user_without_root():
    """A prefix that runs a command as a user without root, and that user's
    (uid, gid); or (None, reason) when there is no such way. Empty when this
    process is not root already."""
    if os.geteuid() != 0:
        return [], (os.geteuid(), os.getegid())
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        return None, "there is no user nobody"
    prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"]
    try:
        subprocess.run([*prefix, "true"], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        return None, "setpriv cannot drop root here"
    return prefix, (nobody.pw_uid, nobody.pw_gid)


def with_libraries_for(prefix, scratch):
    """The prefix, made to find the libraries on LD_LIBRARY_PATH as the user it
    runs as: each folder there that this user cannot read (such as libraries
    unpacked under root's home) is copied into `scratch`, which the user must
    be able to enter, and is named in its place."""
    folders = [folder for folder in os.environ.get("LD_LIBRARY_PATH", "").split(os.pathsep)
               if folder]
    readable = []
    for i, folder in enumerate(folders):
        if subprocess.run([*prefix, "test", "-r", folder, "-a", "-x", folder]).returncode != 0:
            copy = os.path.join(scratch, str(i))
            shutil.copytree(folder, copy, symlinks=True)
            folder = copy
        readable.append(folder)
    if readable == folders:
        return prefix
    return [*prefix, "env", "LD_LIBRARY_PATH=" + os.pathsep.join(readable)]


def give_to(folder, owner):
    """Makes `owner` (uid, gid) the owner of the folder and all it holds."""
    uid, gid = owner
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)
    os.lchown(folder, uid, gid)


def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", header[16:24])


# The cases of the script being run, by name, in the order they are defined.
CASES = {}


def tracked(tools, work, frames, *options, name="tracks.csv"):
    """Runs zamcv track with --tracks; returns (file text, JSON summary)."""
    path = os.path.join(work, name)
    code, stdout, stderr = tools.run("track", *frames, "--tracks", path, "--json", *options)
    assert code == 0, stderr
    with open(path) as rows:
        return rows.read(), json.loads(stdout)


def rows_of(text):
    """The rows of a tracks file's CSV text, as dictionaries."""
    return list(csv.DictReader(text.splitlines()))


def ffmpeg(*args):
    """Runs ffmpeg quietly on the arguments, overwriting its output; fails on an error."""
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


def needs_ffmpeg(function):
    """Makes a case skipped where ffmpeg and ffprobe are not beside the build
    (always on Windows, whose tool runs under Wine)."""
    @functools.wraps(function)
    def checked(tools, work):
        have = shutil.which("ffmpeg") and shutil.which("ffprobe")
        if tools.windows or not have:
            print("skipped: no ffmpeg beside this build")
            return SKIPPED
        return function(tools, work)
    return checked


def case(function):
    """Marks a function taking (tools, work folder) as a case of its script."""
    CASES[function.__name__] = function
    return function


def main():
    """Runs the case named on the command line, or with --list prints the
    script's cases, one a line (ctest registers one test for each). A case
    returns SKIPPED when its data is absent."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--zamcv", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--crop-image", required=True)
    parser.add_argument("--video-frames", required=True)
    parser.add_argument("--test-video", required=True)
    parser.add_argument("--track-reference", required=True)
    parser.add_argument("--known-motion", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--launcher", default="")
    parser.add_argument("--platform", default="")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        sys.exit(CASES[args.case](Tools(args), work) or 0)
