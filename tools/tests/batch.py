"""zamcv track over many inputs: each run on its own with names made from the
input, a failure that stops no other run, clashing names refused before any
work, and the README's GNU parallel recipe run as written."""

import os
import re
import shutil
import subprocess

from zamcv_cli import SKIPPED, case, changes, main, snapshot

NAMES = ["-o", "out/{stem}.avi", "--tracks", "out/{stem}.csv", "--summary", "out/{stem}.json"]


def make_clips(tools, work, names):
    os.makedirs(os.path.join(work, "clips"))
    os.makedirs(os.path.join(work, "out"))
    for name in names:
        tools.video(os.path.join(work, "clips", name), 5, 96, 64)
    return [os.path.join("clips", name) for name in names]


def alone(tools, work, clip):
    """The tracks file of `clip` tracked in a run of its own."""
    path = os.path.join(work, "alone.csv")
    code, _, stderr = tools.run("track", clip, "-q", "--tracks", path, cwd=work)
    assert code == 0, stderr
    with open(path) as rows:
        return rows.read()


def read(work, name):
    with open(os.path.join(work, name)) as text:
        return text.read()


@case
def each_input_runs_alone_and_a_corrupt_one_stops_no_other(tools, work):
    clips = make_clips(tools, work, ["a.avi", "c.avi"])
    with open(os.path.join(work, "clips", "b.mp4"), "wb") as corrupt:
        corrupt.write(b"\0\0\0\x18ftypmp42" + b"\xff" * 4000)
    inputs = [clips[0], "clips/b.mp4", clips[1]]
    code, stdout, stderr = tools.run("track", *inputs, *NAMES, "-q", cwd=work)
    assert (code, stdout) == (2, ""), (code, stdout, stderr)
    assert stderr.splitlines() == [l for l in stderr.splitlines() if "b.mp4" in l] and \
        len(stderr.splitlines()) == 1, stderr
    assert sorted(os.listdir(os.path.join(work, "out"))) == \
        ["a.avi", "a.csv", "a.json", "c.avi", "c.csv", "c.json"]
    for stem, clip in (("a", clips[0]), ("c", clips[1])):
        assert read(work, f"out/{stem}.csv") == alone(tools, work, clip), stem
    # Without -q, one line per input: done or why not.
    code, _, stderr = tools.run("track", *inputs, *NAMES, cwd=work)
    assert code == 2 and len(stderr.splitlines()) == 3, stderr
    assert [("done" in line) for line in stderr.splitlines()] == [True, False, True], stderr


@case
def inputs_that_would_write_one_file_are_refused_before_any_work(tools, work):
    # a_x.avi: what a.avi's output would be named with -o clips/{stem}_x.avi
    *clips, marked = make_clips(tools, work, ["a.avi", "b.avi", "a_x.avi"])
    os.makedirs(os.path.join(work, "other"))
    tools.video(os.path.join(work, "other", "a.avi"), 5, 96, 64)
    before = snapshot(work)
    cases = [
        ([*clips, "-o", "out/same.avi"], "out/same.avi"),
        ([*clips, "--tracks", "out/t.csv"], "out/t.csv"),
        ([*clips, "--summary", "./out/{index}/../s.json"], "s.json"),
        ([clips[0], "other/a.avi", *NAMES], "out/a.avi"),
        ([*clips, "--tracks", "-"], "--tracks -"),
        ([*clips, "--report", "out/r.html"], "out/r.html"),
        ([clips[0], marked, "-o", "clips/{stem}_x.avi"], "is an input file"),
        ([clips[0], "--summary", "out/s.html", "--report", "out/s.html"], "two outputs"),
    ]
    for args, named in cases:
        code, stdout, stderr = tools.run("track", *args, cwd=work)
        assert (code, stdout) == (2, ""), (args, code, stdout)
        assert len(stderr.splitlines()) == 1 and named in stderr, (args, stderr)
        assert snapshot(work) == before, (args, changes(before, snapshot(work)))


@case
def an_image_among_videos_is_refused_in_one_line(tools, work):
    clips = make_clips(tools, work, ["a.avi"])
    tools.run("track", "-q", "-o", os.path.join(work, "frame.png"))
    before = snapshot(work)
    code, _, stderr = tools.run("track", "frame.png", clips[0], *NAMES, cwd=work)
    assert code == 2 and len(stderr.splitlines()) == 1 and "a.avi" in stderr, stderr
    assert snapshot(work) == before


@case
def gnu_parallel_recipe_of_the_readme_tracks_every_input(tools, work):
    if tools.launcher or tools.prefix or not shutil.which("parallel"):
        print("skipped: GNU parallel runs zamcv only natively")
        return SKIPPED
    make_clips(tools, work, ["one.mp4", "two.mp4", "three.mp4"])
    with open(tools.readme) as text:
        section = text.read().split("### Many inputs", 1)[1].split("\n### ", 1)[0]
    recipe = "\n".join(line for block in re.findall(r"```sh\n(.*?)```", section, flags=re.S)
                       if "parallel " in block for line in block.splitlines())
    assert "--joblog" in recipe and "--resume" in recipe, recipe
    # The recipe's zamcv is the one under test.
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(tools.zamcv), os.path.join(bin_dir, "zamcv"))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    done = subprocess.run(["bash", "-euo", "pipefail", "-c", recipe], cwd=work, env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    for stem in ("one", "two", "three"):
        assert read(work, f"out/{stem}.csv") == alone(tools, work, f"clips/{stem}.mp4"), stem
        assert '"version": 1' in read(work, f"out/{stem}.json")
    # Three jobs logged, each with exit status 0, and none run again on resuming.
    log = read(work, "runs.log").splitlines()
    assert len(log) == 4, log
    assert all(row.split("\t")[6] == "0" for row in log[1:]), log


if __name__ == "__main__":
    main()
