"""zamcv on bad input: for every case, exit code 2, exactly one line on
standard error naming what is wrong, and the work folder as it was before:
no output left behind and no input written."""

import hashlib
import os
import subprocess

from zamcv_cli import blocks, main, shifted, write_pgm

# (case, arguments, text the message must name); {w} is the work folder.
CASES = [
    ("missing frame", ["track", "{w}/missing.pgm", "{w}/b.pgm", "-o", "{w}/out.png"], "missing.pgm"),
    ("missing image", ["corners", "{w}/missing.png", "-o", "{w}/out.png"], "missing.png"),
    ("unreadable frame", ["track", "{w}/a.pgm", "{w}/garbage.png", "-o", "{w}/out.png"], "garbage.png"),
    ("unreadable image", ["match", "{w}/garbage.png", "{w}/small.pgm", "-o", "{w}/out.png"], "garbage.png"),
    ("file that is no video", ["track", "{w}/notes.txt", "-o", "{w}/out.png"], "notes.txt"),
    ("video with no frames", ["track", "{w}/empty.avi", "-o", "{w}/out.png"], "empty.avi"),
    ("folder without frames", ["track", "{w}/nothing", "-o", "{w}/out.png"], "nothing"),
    ("one image as a sequence", ["track", "{w}/a.pgm", "-o", "{w}/out.png"], "a.pgm"),
    ("frame sizes differ, folder output", ["track", "{w}/a.pgm", "{w}/b.pgm", "{w}/big.pgm", "-o", "{w}/frames"], "big.pgm"),
    ("frame sizes differ, video output", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/out.avi"], "big.pgm"),
    ("frame sizes differ, image output", ["track", "{w}/a.pgm", "{w}/big.pgm", "-o", "{w}/out.png"], "big.pgm"),
    ("template larger than image", ["match", "{w}/small.pgm", "{w}/big.pgm", "-o", "{w}/out.png"], "big.pgm"),
    ("output over an input", ["corners", "{w}/a.pgm", "-o", "{w}/a.pgm"], "a.pgm"),
    ("unknown output type", ["track", "{w}/a.pgm", "{w}/b.pgm", "-o", "{w}/out.xyz"], "out.xyz"),
    ("no corners wanted", ["track", "--max-corners", "0", "-o", "{w}/out.png"], "--max-corners"),
    ("corner count not a number", ["corners", "{w}/a.pgm", "--max-corners", "many"], "--max-corners"),
    ("quality zero", ["track", "--quality", "0", "-o", "{w}/out.png"], "--quality"),
    ("quality above one", ["track", "--quality", "1.5", "-o", "{w}/out.png"], "--quality"),
    ("quality not finite", ["track", "--quality", "nan", "-o", "{w}/out.png"], "--quality"),
    ("negative distance", ["track", "--min-distance", "-1", "-o", "{w}/out.png"], "--min-distance"),
    ("window zero", ["track", "--window", "0", "-o", "{w}/out.png"], "--window"),
    ("window too large", ["track", "--window", "101", "-o", "{w}/out.png"], "--window"),
    ("tracks file of unknown type", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/t.txt"], "t.txt"),
    ("tracks file is a folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/nothing"], "nothing"),
    ("tracks file, later frame fails", ["track", "{w}/a.pgm", "{w}/big.pgm", "--tracks", "{w}/t.csv"], "big.pgm"),
    ("tracks file in a missing folder", ["track", "{w}/a.pgm", "{w}/b.pgm", "--tracks", "{w}/no/t.csv"], "t.csv"),
    ("negative trail", ["track", "--trail", "-1"], "--trail"),
    ("check distance zero", ["track", "--fb-check", "0"], "--fb-check"),
    ("check distance not finite", ["track", "--fb-check", "inf"], "--fb-check"),
    ("corners as JSON and CSV", ["corners", "{w}/a.pgm", "--json", "--csv"], "--csv"),
    ("corners quality zero", ["corners", "{w}/a.pgm", "--quality", "0"], "--quality"),
    ("no top places", ["match", "{w}/big.pgm", "{w}/small.pgm", "--top", "0"], "--top"),
    ("unknown method", ["match", "{w}/big.pgm", "{w}/small.pgm", "--method", "TM_BEST"], "--method"),
    ("unknown option", ["track", "--fast"], "--fast"),
    ("option without value", ["track", "--window"], "--window"),
    ("match without template", ["match", "{w}/big.pgm"], "match"),
    ("unknown command", ["trak"], "trak"),
    ("no command", [], "command"),
]


def make_inputs(tools, work):
    scene = blocks(220, 170, seed=5)
    write_pgm(os.path.join(work, "a.pgm"), shifted(scene, 0, 0, 120, 90))
    write_pgm(os.path.join(work, "b.pgm"), shifted(scene, 1, 1, 120, 90))
    write_pgm(os.path.join(work, "big.pgm"), shifted(scene, 0, 0, 200, 150))
    write_pgm(os.path.join(work, "small.pgm"), shifted(scene, 3, 4, 20, 15))
    with open(os.path.join(work, "garbage.png"), "wb") as garbage:
        garbage.write(b"this is not a picture\n" * 10)
    with open(os.path.join(work, "notes.txt"), "w") as notes:
        notes.write("frames? none here\n")
    os.mkdir(os.path.join(work, "nothing"))
    subprocess.run([tools.empty_video, os.path.join(work, "empty.avi")], check=True)


def snapshot(folder):
    """Every path under the folder with a digest of its contents."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs:
            state[os.path.join(root, name)] = "folder"
        for name in files:
            with open(os.path.join(root, name), "rb") as content:
                state[os.path.join(root, name)] = hashlib.sha256(content.read()).hexdigest()
    return state


def problems_with(tools, work, args, named):
    code, _, stderr = tools.run(*(arg.format(w=work) for arg in args))
    lines = stderr.splitlines()
    if code != 2:
        yield f"exit code {code}, not 2"
    if len(lines) != 1 or not stderr.endswith("\n"):
        yield f"{len(lines)} lines on stderr, not 1: {stderr!r}"
    elif named not in lines[0]:
        yield f"message does not name {named}: {lines[0]!r}"


def exit_2_with_one_line_and_no_output_left(tools, work):
    make_inputs(tools, work)
    before = snapshot(work)
    failures = []
    for case, args, named in CASES:
        failures += [f"{case}: {problem}" for problem in problems_with(tools, work, args, named)]
        after = snapshot(work)
        if after != before:
            changed = sorted(set(after.items()) ^ set(before.items()))
            failures.append(f"{case}: work folder changed: {changed}")
            before = after
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main({case.__name__: case for case in (exit_2_with_one_line_and_no_output_left,)})
