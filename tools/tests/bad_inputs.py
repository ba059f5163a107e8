"""zamcv on bad input and bad outputs: for every case, exit code 2, exactly one
line on standard error naming what is wrong, and the work folder as it was
before: no output or temporary file left behind, no input written, and every
file of an earlier run unchanged. Run as the current user, and again as a user
without root, for whom permissions count."""

import os
import resource
import struct
import subprocess
import zlib

from zamcv_cli import (SKIPPED, blocks, case, changes, ffmpeg, give_to, main, shifted,
                       snapshot, user_without_root, with_libraries_for, write_pgm)

# (case, arguments, text the message must name, needs a user without root);
# {w} is the work folder.
CASES = [
    # Input that cannot be read.
    ("missing frame", ["track", "{w}/missing.pgm", "{w}/b.pgm", "-o", "{w}/out.png"], "missing.pgm", False),
    ("missing image", ["corners", "{w}/missing.png", "-o", "{w}/out.png"], "missing.png", False),
    ("unreadable frame", ["track", "{w}/a.pgm", "{w}/garbage.png", "-o", "{w}/out.png"], "garbage.png", False),
    ("unreadable image", ["match", "{w}/garbage.png", "{w}/small.pgm", "-o", "{w}/out.png"], "garbage.png", False),
    ("corrupt PNG", ["corners", "{w}/corrupt.png"], "corrupt.png", False),
    ("corrupt PNG in a sequence", ["track", "{w}/a.pgm", "{w}/corrupt.png", "-o", "{w}/frames"], "corrupt.png", False),
    ("image beyond OpenCV's size limit", ["corners", "{w}/huge.png"], "huge.png", False),
    # Refused from the header, before the pixels are allocated.
    ("PNG beyond the pixel limit", ["corners", "{w}/wide.png"], "wide.png: 30000x30000 pixels", False),
    ("JPEG beyond the pixel limit", ["match", "{w}/wide.jpg", "{w}/small.pgm"], "wide.jpg: 20000x40000 pixels", False),
    ("PGM frame beyond the pixel limit", ["track", "{w}/a.pgm", "{w}/wide.pgm", "-o", "{w}/old.png"], "wide.pgm: 12000x9000 pixels", False),
    ("image beyond a lowered pixel limit", ["corners", "{w}/a.pgm", "--max-pixels", "10799"], "a.pgm: 120x90 pixels", False),
    ("video whose header declares huge frames", ["track", "{w}/huge.mkv", "--max-pixels", "1000000"], "huge.mkv: 16000x16000 pixels", False),
    ("video whose header declares huge frames, default limit", ["track", "{w}/huge.mkv", "-o", "{w}/old.avi"], "huge.mkv: 16000x16000 pixels", False),
    ("video beyond a lowered pixel limit", ["track", "{w}/clip.avi", "--max-pixels", "1000"], "clip.avi: 64x48 pixels", False),
    ("pixel limit zero", ["corners", "{w}/a.pgm", "--max-pixels", "0"], "--max-pixels", False),
    # Names that would break the message line are shown quoted and escaped.
    ("frame whose name holds a newline", ["track", "{w}/new\nline.pgm", "{w}/b.pgm", "-o", "{w}/out.png"], "\"{w}/new\\nline.pgm\": no such file", False),
    ("output whose name holds an escape", ["corners", "{w}/a.pgm", "-o", "{w}/\x1b[31m.xyz"], "\"{w}/\\x1b[31m.xyz\"", False),
    ("image too small to refine", ["corners", "{w}/tiny.pgm", "--refine"], "tiny.pgm", False),
    ("frames too small to refine", ["track", "{w}/tiny.pgm", "{w}/tiny.pgm", "--refine"], "tiny.pgm", False),
    ("folder of symbolic-link loops", ["track", "{w}/loops"], "loops", False),
    ("FIFO as an image", ["corners", "{w}/pipe.png"], "pipe.png", False),
    ("FIFO as a video", ["track", "{w}/pipe.avi"], "pipe.avi", False),
    ("file that is no video", ["track", "{w}/notes.txt", "-o", "{w}/out.png"], "notes.txt", False),
    # Containers that open the files they name, which would escape the checks above.
    ("concatenation naming a FIFO", ["track", "{w}/fifo.ffconcat"], "fifo.ffconcat: is a container that opens other files", False),
    ("concatenation naming a device", ["track", "{w}/zero.ffconcat", "-o", "{w}/old.avi"], "zero.ffconcat: is a container", False),
    ("local playlist", ["info", "{w}/local.m3u8"], "local.m3u8: is a container", False),
    # Shorter than the first bytes that tell a video from an image.
    ("empty file", ["track", "{w}/zero.bin", "-o", "{w}/out.png"], "zero.bin", False),
    ("one-byte file", ["track", "{w}/one.bin", "-o", "{w}/out.png"], "one.bin", False),
    ("video that cannot be decoded", ["track", "{w}/junk.mp4", "-o", "{w}/out.mp4"], "junk.mp4", False),
    ("video with no frames", ["track", "{w}/empty.avi", "-o", "{w}/out.png"], "empty.avi", False),
    ("folder without frames", ["track", "{w}/nothing", "-o", "{w}/out.png"], "nothing", False),
    ("pattern without frames", ["track", "{w}/none_%03d.pgm"], "none_%03d.pgm", False),
    ("pattern of a string, not a number", ["track", "{w}/seq/f%s.pgm"], "f%s.pgm", False),
    ("pattern of two numbers", ["track", "{w}/seq/f%d%d.pgm"], "f%d%d.pgm", False),
    ("pattern that starts after 4", ["track", "{w}/late/f%d.pgm"], "--start-number", False),
    ("pattern with a missing start number", ["track", "{w}/seq/f%d.pgm", "--start-number", "7"], "f7.pgm", False),
    ("FIFO among a pattern's frames", ["track", "{w}/fifoseq/f%d.pgm"], "f3.pgm: is not a regular file", False),
    ("FIFO among a folder's frames", ["track", "{w}/fifoseq"], "f3.pgm: is not a regular file", False),
    # Live inputs: only the schemes of the list, as written, are URLs.
    ("URL of a scheme not on the list", ["track", "ftp://{w}/clip.avi"], "ftp://{w}/clip.avi: no such file", False),
    ("URL scheme in capitals", ["track", "HTTP://127.0.0.1:1/clip.avi"], "HTTP://127.0.0.1:1/clip.avi: no such file", False),
    ("file: URL to a FIFO", ["track", "file:{w}/pipe.avi"], "pipe.avi: is not a regular file", False),
    ("file: URL to a missing file", ["info", "file:{w}/missing.mkv"], "missing.mkv: no such file", False),
    ("missing camera", ["track", "/dev/video99"], "/dev/video99", False),
    ("--drop-late with --sequential", ["track", "{w}/clip.avi", "--drop-late", "--sequential"], "--drop-late", False),
    ("--drop-late with --no-drop-late", ["track", "{w}/clip.avi", "--drop-late", "--no-drop-late"], "--drop-late", False),
    ("timeout of zero", ["track", "http://127.0.0.1:1/", "--timeout", "0"], "--timeout", False),
    ("one image as a sequence", ["track", "{w}/a.pgm", "-o", "{w}/out.png"], "a.pgm", False),
    # Output names made from an input's name that would leave their folder.
    ("stem of two dots", ["track", "{w}/...avi", "--tracks", "{w}/nothing/{{stem}}/t.csv"], "...avi: its name gives no {{stem}}", False),
    ("stem of one dot", ["track", "{w}/..avi", "-o", "{w}/nothing/{{stem}}/"], "..avi: its name gives no {{stem}}", False),
    ("URL whose stem is two dots", ["track", "http://127.0.0.1:1/file/...mkv", "--tracks", "{w}/nothing/{{stem}}.csv"], "gives no {{stem}}", False),
    # The list of inputs and the status file of many.
    ("list of inputs that is a folder", ["track", "--inputs-from", "{w}/nothing"], "nothing: is a folder", False),
    ("list of inputs that names none", ["track", "--inputs-from", "{w}/zero.bin"], "zero.bin: names no inputs", False),
    ("missing list of inputs", ["track", "--inputs-from", "{w}/missing.txt"], "missing.txt: cannot be read", False),
    ("status file that is a folder", ["track", "{w}/clip.avi", "--status", "{w}/nothing"], "nothing", False),
    ("status file in a missing folder", ["track", "{w}/clip.avi", "--status", "{w}/nowhere/s.jsonl"], "nowhere/s.jsonl", False),
    ("status file that is read-only", ["track", "{w}/clip.avi", "--status", "{w}/readonly.csv"], "readonly.csv", True),
    ("status file that is an input", ["track", "{w}/clip.avi", "--status", "{w}/clip.avi"], "is an input", False),
    ("input folder that climbs out of the template's", ["track", "seq/../../clip.avi", "--tracks", "{{dir}}/t.csv"], "outside .", False),
    ("folder with frames of two sizes", ["track", "{w}/sizes", "-o", "{w}/frames"], "f3.pgm", False),
    # A later frame fails: what an earlier run wrote survives.
    ("frame sizes differ, earlier frames", ["track", "{w}/a.pgm", "{w}/b.pgm", "{w}/big.pgm", "-o", "{w}/oldframes"], "big.pgm", False),
    ("frame sizes differ, earlier video", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/old.avi"], "big.pgm", False),
    ("frame sizes differ, earlier image", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/old.png"], "big.pgm", False),
    ("template larger than image", ["match", "{w}/small.pgm", "{w}/big.pgm", "-o", "{w}/old.png"], "big.pgm", False),
    ("bad image, earlier output", ["corners", "{w}/garbage.png", "-o", "{w}/old.png"], "garbage.png", False),
    # Outputs that must be refused before any work, for every command.
    ("track output over an input", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/b.pgm"], "b.pgm", False),
    ("corners output over its input", ["corners", "{w}/a.pgm", "-o", "{w}/a.pgm"], "a.pgm", False),
    ("match output over its template", ["match", "{w}/big.pgm", "{w}/small.pgm", "-o", "{w}/small.pgm"], "small.pgm", False),
    ("track video over its input", ["track", "{w}/clip.avi", "-o", "{w}/clip.avi"], "is an input", False),
    ("output folder is the input folder", ["track", "{w}/seq", "-o", "{w}/seq"], "seq", False),
    ("output folder holds the input folder", ["track", "{w}/seq", "-o", "{w}"], "{w}", False),
    ("output folder holds the input pattern", ["track", "{w}/seq/f%d.pgm", "-o", "{w}/seq/"], "seq", False),
    ("video output is an existing folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/emptydir.avi"], "emptydir.avi", False),
    ("corners output is a folder", ["corners", "{w}/a.pgm", "-o", "{w}/nothing"], "nothing", False),
    ("match output is a folder", ["match", "{w}/big.pgm", "{w}/small.pgm", "-o", "{w}/nothing"], "nothing", False),
    ("folder output is a file", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/notes"], "notes", False),
    ("output is a FIFO", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/pipe.png"], "pipe.png", False),
    ("track output in a missing folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/nowhere/out.avi"], "nowhere", False),
    ("corners output in a missing folder", ["corners", "{w}/a.pgm", "-o", "{w}/nowhere/out.png"], "nowhere", False),
    ("match output in a missing folder", ["match", "{w}/big.pgm", "{w}/small.pgm", "-o", "{w}/nowhere/out.png"], "nowhere", False),
    ("track output of unknown type", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/out.xyz"], "out.xyz", False),
    ("corners output of unknown type", ["corners", "{w}/a.pgm", "-o", "{w}/out.xyz"], "out.xyz", False),
    ("match output of unknown type", ["match", "{w}/big.pgm", "{w}/small.pgm", "-o", "{w}/out.xyz"], "out.xyz", False),
    # A name over 255 bytes, before the later frame that would fail the run.
    ("video output named over 255 bytes", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/" + "v" * 300 + ".avi"], "File name too long", False),
    ("image output named over 255 bytes", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/" + "i" * 300 + ".png"], "File name too long", False),
    ("folder output named over 255 bytes", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/" + "f" * 300], "File name too long", False),
    ("link to a name over 255 bytes", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/long.avi"], "long.avi: cannot be written: File name too long", False),
    # Two outputs that are one file, however they are named.
    ("tracks and summary through a link", ["track", "{w}/clip.avi", "--tracks", "{w}/o/a.jsonl", "--summary", "{w}/o/l.jsonl"], "o/l.jsonl", False),
    ("tracks and summary as hard links", ["track", "{w}/clip.avi", "--tracks", "{w}/o/h1.csv", "--summary", "{w}/o/h2.csv"], "o/h2.csv", False),
    ("video output and report through a link", ["track", "{w}/clip.avi", "-o", "{w}/o/v.avi", "--report", "{w}/o/r.html"], "o/r.html", False),
    ("summary over a frame of the folder output", ["track", "{w}/clip.avi", "-o", "{w}/oldframes/", "--summary", "{w}/oldframes/frame_0001.png"], "frame_0001.png", False),
    ("tracks over a frame of a new folder output", ["track", "{w}/clip.avi", "-o", "{w}/newframes", "--tracks", "{w}/newframes/frame_0000.png"], "frame_0000.png", False),
    ("empty output", ["track", "-o", ""], "-o", False),
    ("output that is an option", ["corners", "{w}/a.pgm", "-o", "--refine"], "--refine", False),
    ("read-only earlier output", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/readonly.png"], "readonly.png", True),
    ("corners over a read-only output", ["corners", "{w}/a.pgm", "-o", "{w}/readonly.png"], "readonly.png", True),
    ("match over a read-only output", ["match", "{w}/big.pgm", "{w}/small.pgm", "-o", "{w}/readonly.png"], "readonly.png", True),
    ("read-only earlier frame", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/roframes"], "frame_0000.png", True),
    ("output in a read-only folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/rofolder/out.mp4"], "rofolder", True),
    ("new folder in a read-only folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/rofolder/frames"], "rofolder", True),
    ("writable earlier output in a read-only folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/rofolder/old.png"], "rofolder", True),
    # The tracks file: refused before work, and an earlier one survives a failed run.
    ("tracks file of unknown type", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/t.txt"], "t.txt", False),
    ("tracks file is a folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/nothing"], "nothing", False),
    ("tracks file in a missing folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/nowhere/t.csv"], "nowhere", False),
    ("tracks file, later frame fails", ["track", "{w}/a.pgm", "{w}/big.pgm", "--tracks", "{w}/old.csv"], "big.pgm", False),
    ("tracks file, later frame fails, as JSON lines", ["track", "{w}/a.pgm", "{w}/big.pgm", "--tracks", "{w}/old.jsonl"], "big.pgm", False),
    ("read-only earlier tracks file", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/readonly.csv"], "readonly.csv", True),
    ("tracks file in a read-only folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/rofolder/t.csv"], "rofolder", True),
    ("writable earlier tracks file in a read-only folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/rofolder/old.csv"], "rofolder", True),
    ("tracks file is an input", ["track", "{w}/frame.csv", "{w}/b.pgm", "--tracks", "{w}/frame.csv"], "is an input", False),
    ("empty tracks file name", ["track", "--tracks="], "--tracks", False),
    # The report: refused before work, and an earlier one survives a failed run.
    ("report of unknown type", ["track", "{w}/a.pgm", "{w}/b.pgm", "--report", "{w}/r.htm"], "r.htm", False),
    ("report in a missing folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--report", "{w}/nowhere/r.html"], "nowhere", False),
    ("report, later frame fails", ["track", "{w}/a.pgm", "{w}/big.pgm", "--report", "{w}/old.html"], "big.pgm", False),
    ("report is an input", ["track", "{w}/frame.html", "{w}/b.pgm", "--report", "{w}/frame.html"], "is an input", False),
    ("read-only earlier report", ["track", "{w}/a.pgm", "{w}/b.pgm", "--report", "{w}/readonly.html"], "readonly.html", True),
    ("report in a read-only folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--report", "{w}/rofolder/r.html"], "rofolder", True),
    ("empty report name", ["track", "--report="], "--report", False),
    ("JSON summary and tracks both on standard output", ["track", "--tracks", "-", "--json"], "--json", False),
    ("tracks format of a tracks file", ["track", "--tracks", "{w}/t.csv", "--tracks-format", "jsonl"], "--tracks-format", False),
    ("unknown tracks format", ["track", "--tracks", "-", "--tracks-format", "xml"], "--tracks-format", False),
    ("summary file is a folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--summary", "{w}/nothing"], "nothing", False),
    ("summary file in a missing folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--summary", "{w}/nowhere/s.json"], "nowhere", False),
    ("summary file, later frame fails", ["track", "{w}/a.pgm", "{w}/big.pgm", "--summary", "{w}/old.json"], "big.pgm", False),
    ("summary file is an input", ["track", "{w}/frame.csv", "{w}/b.pgm", "--summary", "{w}/frame.csv"], "is an input", False),
    ("frame rate of an image output", ["track", "--fps", "24", "-o", "{w}/out.png"], "--fps", False),
    ("frame rate without an output", ["track", "--fps", "24"], "--fps", False),
    ("trail without a picture output", ["track", "--trail", "3"], "--trail", False),
    # Options.
    ("negative trail", ["track", "--trail", "-1"], "--trail", False),
    ("trail too long", ["track", "--trail", "10001"], "--trail", False),
    ("trail not a number", ["track", "--trail", "nan"], "--trail", False),
    ("check distance zero", ["track", "--fb-check", "0"], "--fb-check", False),
    ("negative check distance", ["track", "--fb-check", "-1"], "--fb-check", False),
    ("check distance too large", ["track", "--fb-check", "10001"], "--fb-check", False),
    ("check distance not finite", ["track", "--fb-check=inf"], "--fb-check", False),
    ("check distance NaN", ["track", "--fb-check", "nan"], "--fb-check", False),
    ("corners as JSON and CSV", ["corners", "{w}/a.pgm", "--json", "--csv"], "--csv", False),
    ("corners quality zero", ["corners", "{w}/a.pgm", "--quality", "0"], "--quality", False),
    ("no top places", ["match", "{w}/big.pgm", "{w}/small.pgm", "--top", "0"], "--top", False),
    ("negative top places", ["match", "{w}/big.pgm", "{w}/small.pgm", "--top", "-3"], "--top", False),
    ("too many top places", ["match", "{w}/big.pgm", "{w}/small.pgm", "--top", "1001"], "--top", False),
    ("top places beyond any integer", ["match", "{w}/big.pgm", "{w}/small.pgm", "--top", "99999999999999999999"], "--top", False),
    ("no corners wanted", ["track", "--max-corners", "0", "-o", "{w}/out.png"], "--max-corners", False),
    ("corner count not a number", ["corners", "{w}/a.pgm", "--max-corners", "many"], "--max-corners", False),
    ("quality zero", ["track", "--quality", "0", "-o", "{w}/out.png"], "--quality", False),
    ("quality one, which no corner passes", ["track", "--quality=1"], "--quality", False),
    ("quality above one", ["track", "--quality", "1.5", "-o", "{w}/out.png"], "--quality", False),
    ("quality not finite", ["track", "--quality", "nan", "-o", "{w}/out.png"], "--quality", False),
    ("negative distance", ["track", "--min-distance", "-1", "-o", "{w}/out.png"], "--min-distance", False),
    ("window zero", ["track", "--window=0", "-o", "{w}/out.png"], "--window", False),
    ("window too large", ["track", "--window", "101", "-o", "{w}/out.png"], "--window", False),
    ("empty value", ["track", "--window="], "--window", False),
    ("frame rate zero", ["track", "--fps", "0", "-o", "{w}/out.avi"], "--fps", False),
    ("flag with a value", ["track", "--refine=yes"], "--refine", False),
    ("unknown method", ["match", "{w}/big.pgm", "{w}/small.pgm", "--method", "TM_BEST"], "--method", False),
    ("unknown option", ["track", "--fast"], "--fast", False),
    ("file name taken as an option", ["track", "-a.pgm", "b.pgm"], "put -- before it", False),
    ("option without value", ["track", "--window"], "--window", False),
    ("match without template", ["match", "{w}/big.pgm"], "match", False),
    ("unknown command", ["trak"], "trak", False),
    ("help for an unknown command", ["help", "trak"], "trak", False),
    ("no command", [], "command", False),
]


def png_with_size(width, height):
    """A PNG whose header declares width x height, with hardly any pixels."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))


def patched(path, old, new):
    """Replaces the one occurrence of `old` in the file by `new`."""
    with open(path, "rb") as original:
        data = original.read()
    assert data.count(old) == 1, (path, old)
    with open(path, "wb") as changed:
        changed.write(data.replace(old, new))


def huge_mkv(path):
    """A small raw-video Matroska file whose header declares 16000x16000
    frames: raw video takes its frame size from the container, and every
    FFmpeg build the tool runs with decodes it."""
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=256x256:rate=10", "-frames:v", "3", "-c:v", "rawvideo",
           "-pix_fmt", "yuv420p", path)
    for element in (b"\xb0", b"\xba"):  # PixelWidth, PixelHeight: 256, now 16000
        patched(path, element + b"\x82\x01\x00", element + b"\x82\x3e\x80")


def mpeg4_with_matrix(path, matrix):
    """An MPEG-4 Matroska file whose visual object header states colour matrix
    `matrix`, a byte FFmpeg hands on as it stands, beyond its enum's values."""
    raw = path + ".m4v"
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "5", "-c:v", "mpeg4", "-f", "m4v", raw)
    # The header as FFmpeg writes it: identifier 1, version 1, priority 1,
    # video, no signal type; then with a signal type that describes colours.
    bits = "1" + "0001" + "001" + "0001" + "1" + "000" + "0" + "1" + f"{1:08b}{1:08b}{matrix:08b}"
    bits += "0" + "1" * ((-len(bits) - 1) % 8)
    patched(raw, b"\x00\x00\x01\xb5\x89\x13",
            b"\x00\x00\x01\xb5" + int(bits, 2).to_bytes(len(bits) // 8, "big"))
    ffmpeg("-framerate", "10", "-i", raw, "-c", "copy", path)
    os.remove(raw)


def make_inputs(tools, work):
    scene = blocks(220, 170, seed=5)
    write_pgm(os.path.join(work, "a.pgm"), shifted(scene, 0, 0, 120, 90))
    write_pgm(os.path.join(work, "b.pgm"), shifted(scene, 1, 1, 120, 90))
    write_pgm(os.path.join(work, "-a.pgm"), shifted(scene, 0, 0, 120, 90))
    # A frame whose name is that of a tracks file: images are known by their contents.
    write_pgm(os.path.join(work, "frame.csv"), shifted(scene, 0, 0, 120, 90))
    write_pgm(os.path.join(work, "frame.html"), shifted(scene, 0, 0, 120, 90))
    write_pgm(os.path.join(work, "big.pgm"), shifted(scene, 0, 0, 200, 150))
    write_pgm(os.path.join(work, "small.pgm"), shifted(scene, 3, 4, 20, 15))
    write_pgm(os.path.join(work, "tiny.pgm"), shifted(scene, 0, 0, 12, 12))
    with open(os.path.join(work, "garbage.png"), "wb") as garbage:
        garbage.write(b"this is not a picture\n" * 10)
    with open(os.path.join(work, "notes.txt"), "w") as notes:
        notes.write("frames? none here\n")
    with open(os.path.join(work, "notes"), "w") as notes:
        notes.write("a file where a folder output would go\n")
    with open(os.path.join(work, "huge.png"), "wb") as huge:
        huge.write(png_with_size(100000, 100000))
    with open(os.path.join(work, "wide.png"), "wb") as wide:
        wide.write(png_with_size(30000, 30000))
    # A JPEG whose frame header (after an APP0 segment) declares 20000x40000.
    with open(os.path.join(work, "wide.jpg"), "wb") as wide:
        wide.write(b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
                   b"\xff\xc0\x00\x0b\x08" + struct.pack(">HH", 40000, 20000) +
                   b"\x01\x01\x11\x00" + b"\0" * 100)
    with open(os.path.join(work, "wide.pgm"), "wb") as wide:
        wide.write(b"P5\n# a comment\n12000 9000\n255\n" + b"\0" * 100)
    # A real PNG with its pixel data damaged: libpng complains as it decodes.
    good = png_with_size(64, 48)
    with open(os.path.join(work, "corrupt.png"), "wb") as corrupt:
        corrupt.write(good[:41] + bytes(b ^ 0x5A for b in good[41:60]) + good[60:])
    for name, content in (("zero.bin", b""), ("one.bin", b"G")):
        with open(os.path.join(work, name), "wb") as short:
            short.write(content)
    with open(os.path.join(work, "junk.mp4"), "wb") as junk:
        junk.write(b"\0\0\0\x18ftypmp42" + b"\xff" * 4000)
    for name in ("pipe.png", "pipe.avi"):
        os.mkfifo(os.path.join(work, name))
    for folder in ("nothing", "emptydir.avi", "seq", "sizes", "oldframes", "roframes", "rofolder",
                   "loops", "late", "fifoseq"):
        os.mkdir(os.path.join(work, folder))
    os.symlink("loop_b", os.path.join(work, "loops", "loop_a.png"))
    os.symlink("loop_a.png", os.path.join(work, "loops", "loop_b"))
    for i in range(1, 4):
        write_pgm(os.path.join(work, "seq", f"f{i}.pgm"), shifted(scene, i, i, 120, 90))
        size = (120, 90) if i < 3 else (121, 90)
        write_pgm(os.path.join(work, "sizes", f"f{i}.pgm"), shifted(scene, i, 0, *size))
        write_pgm(os.path.join(work, "late", f"f{i + 4}.pgm"), shifted(scene, i, i, 120, 90))
    # A FIFO would block whatever opened it, and a stop request with it.
    for i in (1, 2):
        write_pgm(os.path.join(work, "fifoseq", f"f{i}.pgm"), shifted(scene, i, i, 120, 90))
    os.mkfifo(os.path.join(work, "fifoseq", "f3.pgm"))
    # What earlier runs wrote, which no failed run may change.
    for name in ("old.avi", "old.png", "oldframes/frame_0000.png", "oldframes/frame_0001.png",
                 "roframes/frame_0000.png", "readonly.png", "old.csv", "old.jsonl", "old.json",
                 "readonly.csv", "rofolder/old.png", "rofolder/old.csv", "old.html", "readonly.html"):
        with open(os.path.join(work, name), "wb") as earlier:
            earlier.write(b"an earlier run's output: " + name.encode())
    huge_mkv(os.path.join(work, "huge.mkv"))
    os.symlink("l" * 300 + ".avi", os.path.join(work, "long.avi"))
    os.symlink("/dev/zero", os.path.join(work, "zero.mkv"))
    for name, files in (("fifo.ffconcat", ["pipe.avi"]), ("zero.ffconcat", ["clip.avi", "zero.mkv"])):
        with open(os.path.join(work, name), "w") as listing:
            listing.write("ffconcat version 1.0\n" + "".join(f"file {file}\n" for file in files))
    with open(os.path.join(work, "local.m3u8"), "w") as playlist:
        playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nclip.avi\n#EXT-X-ENDLIST\n")
    os.mkdir(os.path.join(work, "o"))
    os.symlink("a.jsonl", os.path.join(work, "o", "l.jsonl"))
    os.symlink("v.avi", os.path.join(work, "o", "r.html"))
    with open(os.path.join(work, "o", "h1.csv"), "w") as earlier:
        earlier.write("an earlier run's tracks\n")
    os.link(os.path.join(work, "o", "h1.csv"), os.path.join(work, "o", "h2.csv"))
    tools.video(os.path.join(work, "empty.avi"), 0, 64, 48)
    tools.video(os.path.join(work, "clip.avi"), 3, 64, 48)
    for name in ("...avi", "..avi"):
        tools.video(os.path.join(work, name), 3, 64, 48)


def protect(work):
    for name in ("readonly.png", "roframes/frame_0000.png", "readonly.csv", "readonly.html"):
        os.chmod(os.path.join(work, name), 0o444)
    os.chmod(os.path.join(work, "rofolder"), 0o555)


def problems_with(tools, work, args, named):
    code, _, stderr = tools.run(*(arg.format(w=work) for arg in args), cwd=work)
    lines = stderr.splitlines()
    if code != 2:
        yield f"exit code {code}, not 2"
    if len(lines) != 1 or not stderr.endswith("\n"):
        yield f"{len(lines)} lines on stderr, not 1: {stderr!r}"
    elif named.format(w=work) not in lines[0]:
        yield f"message does not name {named}: {lines[0]!r}"


# Windows has no FIFOs: to a Windows program under Wine one is no special file.
# Nor do its programs see Linux's links and name limits as Linux programs do.
POSIX_ONLY = {"FIFO among a pattern's frames", "FIFO among a folder's frames", "file: URL to a FIFO",
              "video output named over 255 bytes", "image output named over 255 bytes",
              "folder output named over 255 bytes", "link to a name over 255 bytes",
              "tracks and summary through a link", "tracks and summary as hard links",
              "video output and report through a link"}


# The Windows build carries no demuxer for lists of files (concat, hls): there
# such a list is no video at all, which refuses it as soundly.
NOT_A_VIDEO_ON_WINDOWS = {"concatenation naming a FIFO", "concatenation naming a device", "local playlist"}


def run_table(tools, work, permissions_count, owner=None):
    """Every case in turn; returns the failures. With `owner`, the inputs are
    given to that user first."""
    make_inputs(tools, work)
    if owner:
        give_to(work, owner)
    protect(work)
    before = snapshot(work)
    failures = []
    for case, args, named, needs_user in CASES:
        if (needs_user and not permissions_count) or (tools.windows and case in POSIX_ONLY):
            continue
        if tools.windows and case in NOT_A_VIDEO_ON_WINDOWS:
            named = named.split(":")[0] + ": cannot be opened: Invalid data found"
        failures += [f"{case}: {problem}" for problem in problems_with(tools, work, args, named)]
        after = snapshot(work)
        if after != before:
            failures.append(f"{case}: work folder changed: {changes(before, after)}")
            before = after
    return failures


@case
def exit_2_with_one_line_and_no_output_left(tools, work):
    failures = run_table(tools, work, permissions_count=os.geteuid() != 0)
    assert not failures, "\n".join(failures)


@case
def the_same_as_a_user_without_root(tools, work):
    prefix, owner = user_without_root()
    if prefix is None:
        print(f"skipped: {owner}")
        return SKIPPED
    # A work folder that user may enter, holding copies of the libraries it
    # cannot read where they are, and the user's own scratch folder.
    os.chmod(work, 0o755)
    user = tools.as_user(with_libraries_for(prefix, os.path.join(work, "libraries")))
    # The tool itself may lie where that user cannot read it.
    code, _, stderr = user.run("--version")
    if code != 0:
        print(f"skipped: zamcv does not start as that user: {stderr.strip()}")
        return SKIPPED
    scratch = os.path.join(work, "user")
    os.mkdir(scratch)
    failures = run_table(user, scratch, permissions_count=True, owner=owner)
    assert not failures, "\n".join(failures)


@case
def streams_with_values_beyond_ffmpegs_enums_are_tracked(tools, work):
    # (case, the input's maker, arguments): each run converts the frames to colour.
    cases = [("colour matrix 172", lambda path: mpeg4_with_matrix(path, 172), ["-o", "out.avi"]),
             ("colour matrix 255, frames as images", lambda path: mpeg4_with_matrix(path, 255), ["-o", "frames"])]
    failures = []
    for name, make, args in cases:
        make(os.path.join(work, "in.mkv"))
        code, _, stderr = tools.run("track", "in.mkv", "-q", *args, cwd=work)
        if code != 0 or stderr:
            failures.append(f"{name}: exit {code}, stderr {stderr!r}")
    assert not failures, "\n".join(failures)


def run_with(tools, args, cwd, stdout=None, preexec_fn=None):
    done = subprocess.run([*tools.prefix, *tools.launcher, tools.zamcv, *args], cwd=cwd,
                          stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=600,
                          preexec_fn=preexec_fn)
    return done.returncode, done.stderr


@case
def writes_that_fail_exit_2_naming_the_output_and_the_reason(tools, work):
    if tools.windows:
        return SKIPPED
    make_inputs(tools, work)
    closed = lambda: os.close(1)  # noqa: E731, as the shell's >&- does
    small_files = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (300, 300))  # noqa: E731
    full = open("/dev/full", "w")
    reader, unread = os.pipe()  # a pipe whose reader has gone, as after | head
    os.close(reader)
    unread = os.fdopen(unread, "w")
    # (case, arguments, standard output, preparation, what the line must name)
    cases = [
        ("CSV into a full device", ["corners", "a.pgm", "--csv"], full, None,
         "standard output: cannot be written: No space left on device"),
        ("JSON into a full device", ["track", "a.pgm", "b.pgm", "--json"], full, None,
         "standard output: cannot be written: No space left on device"),
        ("summary into a full device", ["track", "a.pgm", "b.pgm"], full, None,
         "standard output: cannot be written"),
        ("tracks into a full device", ["track", "a.pgm", "b.pgm", "--tracks", "-"], full, None,
         "standard output: cannot be written: No space left on device"),
        ("tracks into a pipe nobody reads", ["track", "a.pgm", "b.pgm", "--tracks", "-"], unread,
         None, "standard output: cannot be written: Broken pipe"),
        ("JSON with standard output closed", ["track", "a.pgm", "b.pgm", "--json"], None, closed,
         "standard output: cannot be written: Bad file descriptor"),
        ("image beyond the file size limit", ["corners", "big.pgm", "-o", "new.png"], None,
         small_files, "new.png: cannot be written: File too large"),
        ("frames beyond the file size limit", ["track", "a.pgm", "b.pgm", "-o", "frames"], None,
         small_files, "frame_0000.png: cannot be written: File too large"),
        ("tracks beyond the file size limit", ["track", "a.pgm", "b.pgm", "b.pgm", "b.pgm",
         "--tracks", "t.csv"], None, small_files, "t.csv: cannot be written: File too large"),
    ]
    failures = []
    before = snapshot(work)
    for name, args, stdout, preparation, named in cases:
        code, stderr = run_with(tools, args, work, stdout or subprocess.DEVNULL, preparation)
        if code != 2:
            failures.append(f"{name}: exit {code}, not 2")
        if stderr.count("\n") != 1 or named not in stderr or ".zamcv-" in stderr:
            failures.append(f"{name}: not one line naming {named!r}: {stderr!r}")
        if snapshot(work) != before:
            failures.append(f"{name}: work folder changed: {changes(before, snapshot(work))}")
            before = snapshot(work)
    full.close()
    unread.close()
    assert not failures, "\n".join(failures)


@case
def runs_short_of_threads_or_memory_finish_or_exit_2_leaving_nothing(tools, work):
    prefix, owner = user_without_root()
    if prefix is None or tools.windows:
        print(f"skipped: {owner}")
        return SKIPPED
    os.chmod(work, 0o755)
    user = tools.as_user(with_libraries_for(prefix, os.path.join(work, "libraries")))
    scratch = os.path.join(work, "user")
    os.mkdir(scratch)
    make_inputs(tools, scratch)
    give_to(scratch, owner)
    args = ["track", "seq", "-o", "out.avi", "--tracks", "t.csv", "-q"]
    code, _, stderr = user.run(*args, cwd=scratch)
    assert code == 0, stderr
    with open(os.path.join(scratch, "t.csv")) as tracks:
        expected = tracks.read()
    before = snapshot(scratch)
    # A process limit counts the user's threads; an address-space limit their
    # stacks, the codecs' threads and the libraries' start-up.
    limits = [(resource.RLIMIT_NPROC, n) for n in (1, 2, 3, 4, 6, 8, 12)]
    limits += [(resource.RLIMIT_AS, mb << 20) for mb in (250, 275, *range(300, 461, 2), 500, 700, 1000)]
    failures = []
    for limit, value in limits:
        def limited():
            resource.setrlimit(limit, (value, value))
        done = subprocess.run([*user.prefix, *user.launcher, user.zamcv, *args], cwd=scratch,
                              capture_output=True, text=True, timeout=600, preexec_fn=limited)
        case = f"limit {limit} at {value}"
        # Too little to start at all: the loader, or a library's initialiser
        # before zamcv's main (GDAL's and GLib's end the process when memory
        # runs out), fails without a word of zamcv's own. Or a sanitizer, whose
        # own threads and address-space reservations do not fit such limits.
        started = done.returncode == 0 or done.stderr.startswith("zamcv: ")
        if not started or "Sanitizer" in done.stderr:
            continue
        if done.returncode == 0:
            with open(os.path.join(scratch, "t.csv")) as tracks:
                if tracks.read() != expected:
                    failures.append(f"{case}: the tracks differ from an unlimited run's")
        elif done.returncode != 2 or done.stderr.count("\n") != 1:
            failures.append(f"{case}: exit {done.returncode}, stderr {done.stderr!r}")
        left = [name for name in os.listdir(scratch) if name.startswith(".zamcv-")]
        if left:
            failures.append(f"{case}: left {left}")
        if done.returncode != 0 and snapshot(scratch) != before:
            failures.append(f"{case}: work folder changed: {changes(before, snapshot(scratch))}")
    assert not failures, "\n".join(failures)


@case
def ten_thousand_inputs_fit_an_address_space_limit(tools, work):
    # What a run takes grows with the number of inputs, never with its square.
    if tools.windows:
        print("skipped: a Windows command line holds fewer inputs")
        return SKIPPED
    tools.video(os.path.join(work, "clip.avi"), 3, 64, 48)
    limit = 1 << 30

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    done = subprocess.run([*tools.prefix, *tools.launcher, tools.zamcv, "track",
                           *["clip.avi"] * 10000, "--jobs", "4", "-q", "--status", "s.jsonl"],
                          cwd=work, capture_output=True, text=True, timeout=600,
                          preexec_fn=limited)
    if "Sanitizer" in done.stderr:
        print("skipped: a sanitizer's reservations do not fit the limit")
        return SKIPPED
    assert (done.returncode, done.stderr) == (0, ""), (done.returncode, done.stderr[-2000:])
    with open(os.path.join(work, "s.jsonl")) as status:
        states = [line.split('"state": "')[1].split('"')[0] for line in status]
    assert states == ["done"] * 10000, states[:5]


if __name__ == "__main__":
    main()
