"""Shared helpers for the zamcv tests: running the tool, making small frames,
reading PNG sizes, and running one named case of a test script."""

import argparse
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for the tests whose data is absent


class Tools:
    """Paths of the tool under test and its helpers, and the data folder."""

    def __init__(self, args):
        self.zamcv = args.zamcv
        self.data = args.data
        self.crop_image = args.crop_image
        self.empty_video = args.empty_video
        self.track_reference = args.track_reference
        self.readme = args.readme

    def run(self, *args, cwd=None):
        """Runs zamcv; returns (exit code, stdout, stderr)."""
        done = subprocess.run([self.zamcv, *args], cwd=cwd, capture_output=True, text=True,
                              timeout=600)
        return done.returncode, done.stdout, done.stderr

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


def blocks(width, height, seed, block=6):
    """A picture of flat blocks of random greys: strong corners everywhere."""
    rng = random.Random(seed)
    cells = [[rng.randrange(256) for _ in range(width // block + 1)]
             for _ in range(height // block + 1)]
    return [[cells[y // block][x // block] for x in range(width)] for y in range(height)]


def shifted(picture, dx, dy, width, height):
    """The width x height window of `picture` at offset (dx, dy)."""
    return [row[dx:dx + width] for row in picture[dy:dy + height]]


def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", header[16:24])


def main(cases):
    """Runs the case named on the command line: cases maps names to functions
    taking (tools, work folder). A case returns SKIPPED when its data is absent."""
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--zamcv", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--crop-image", required=True)
    parser.add_argument("--empty-video", required=True)
    parser.add_argument("--track-reference", required=True)
    parser.add_argument("--readme", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        sys.exit(cases[args.case](Tools(args), work) or 0)
