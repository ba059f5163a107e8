"""zamcv track over many inputs: each run on its own and side by side, with
names made from the input, a failure that stops no other run, clashing names
refused before any work, a status line per input, exit statuses that tell
all, some and none done apart, a stop that keeps what was done, and the
README's recipes and the example Snakefile run as written: locally, and
through a real Slurm cluster of one node on loopback (munged as its own user,
slurmctld and slurmd in the foreground on ports of their own, stopped by their
process ids at the end)."""

import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import time

from zamcv_cli import SKIPPED, case, changes, main, snapshot

NAMES = ["-o", "out/{stem}.avi", "--tracks", "out/{stem}.csv", "--summary", "out/{stem}.json"]
KEYED = ["--tracks", "out/{dir}/{stem}.csv", "--summary", "out/{dir}/{stem}.json"]


def make_clips(tools, work, names, frames=5):
    for name in names:
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Written under a plain name: the helper may take only those on Windows.
        plain = os.path.join(os.path.dirname(path), "making" + os.path.splitext(name)[1])
        tools.video(plain, frames, 96, 64)
        os.rename(plain, path)
    os.makedirs(os.path.join(work, "out"), exist_ok=True)
    return list(names)


def make_truncated(tools, work, name):
    """A video cut short: its header declares 30 frames, fewer can be decoded."""
    path = os.path.join(work, name)
    tools.video(path, 30, 96, 64)
    with open(path, "rb") as whole:
        data = whole.read()
    with open(path, "wb") as cut:
        cut.write(data[:len(data) * 6 // 10])


def make_broken(work, name):
    with open(os.path.join(work, name), "wb") as corrupt:
        corrupt.write(b"\0\0\0\x18ftypmp42" + b"\xff" * 4000)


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


def statuses(work, name):
    """The status file's objects, by input."""
    with open(os.path.join(work, name)) as lines:
        return {record["input"]: record for record in map(json.loads, lines)}


def temporaries(work):
    return [os.path.join(root, name) for root, dirs, files in os.walk(work)
            for name in dirs + files if name.startswith(".zamcv-")]


@case
def each_input_runs_alone_and_a_corrupt_one_stops_no_other(tools, work):
    clips = make_clips(tools, work, ["clips/a.avi", "clips/c.avi"])
    make_broken(work, "clips/b.mp4")
    inputs = [clips[0], "clips/b.mp4", clips[1]]
    code, stdout, stderr = tools.run("track", *inputs, *NAMES, "-q", cwd=work)
    assert (code, stdout) == (3, ""), (code, stdout, stderr)
    lines = stderr.splitlines()
    assert len(lines) == 2 and lines[0].startswith("zamcv: clips/b.mp4: "), stderr
    assert lines[1] == "zamcv: 2 of 3 inputs done, 1 failed: clips/b.mp4", stderr
    assert sorted(os.listdir(os.path.join(work, "out"))) == \
        ["a.avi", "a.csv", "a.json", "c.avi", "c.csv", "c.json"]
    for stem, clip in (("a", clips[0]), ("c", clips[1])):
        assert read(work, f"out/{stem}.csv") == alone(tools, work, clip), stem
    # Without -q, one line per input, done or why not, then the count.
    code, _, stderr = tools.run("track", *inputs, *NAMES, "--jobs", "1", cwd=work)
    lines = stderr.splitlines()
    assert code == 3 and len(lines) == 4, stderr
    assert [("done" in line) for line in lines[:3]] == [True, False, True], stderr


@case
def a_list_of_inputs_is_tracked_side_by_side_keyed_on_each_folder(tools, work):
    names = ["v/a/same.avi", "v/b/same.avi", "v/a/with space.avi", "v/b/café.avi"]
    make_clips(tools, work, names)
    make_truncated(tools, work, "v/a/cut.avi")
    make_broken(work, "v/b/broken.mp4")
    tools.run("track", "-q", "-o", os.path.join(work, "v", "frame.png"))
    listed = [*names, "v/a/cut.avi", "v/b/broken.mp4", "v/frame.png"]
    with open(os.path.join(work, "inputs.txt"), "w") as listing:
        listing.write("# the clips\n\n" + "\n".join(listed[:3]) + "\r\n  \n" +
                      "\n".join(listed[3:]) + "\n")
    # How many frames of a cut video are decoded may depend on the decoder's
    # threads: its tracks are not compared.
    expected = {name: alone(tools, work, name) for name in names}
    for jobs in ("1", "3", None):
        shutil.rmtree(os.path.join(work, "out"))
        chosen = ["--jobs", jobs] if jobs else []
        code, stdout, stderr = tools.run("track", "--inputs-from", "inputs.txt", *chosen, *KEYED,
                                         "--status", "status.jsonl", "-q", cwd=work)
        assert (code, stdout) == (3, ""), (jobs, code, stdout, stderr)
        assert stderr.splitlines()[-1] == \
            "zamcv: 5 of 7 inputs done, 2 failed: v/b/broken.mp4, v/frame.png" or \
            stderr.splitlines()[-1] == \
            "zamcv: 5 of 7 inputs done, 2 failed: v/frame.png, v/b/broken.mp4", (jobs, stderr)
        for name in [*names, "v/a/cut.avi"]:
            stem = name[:-4]
            assert name not in expected or read(work, f"out/{stem}.csv") == expected[name], \
                (jobs, name)
            summary = json.loads(read(work, f"out/{stem}.json"))
            assert summary["truncated"] == (name == "v/a/cut.avi"), (jobs, name)
        ended = statuses(work, "status.jsonl")
        assert sorted(ended) == sorted(listed), ended
        for name in names:
            assert ended[name] == {"input": name, "state": "done", "reason": None,
                                   "outputs": [f"out/{name[:-4]}.csv", f"out/{name[:-4]}.json"],
                                   "frames": 5, "truncated": False}, ended[name]
        cut = ended["v/a/cut.avi"]
        assert cut["state"] == "done" and cut["truncated"] and "30 frames" in cut["reason"], cut
        assert 0 < cut["frames"] < 30, cut
        for name in ("v/b/broken.mp4", "v/frame.png"):
            failed = ended[name]
            assert failed["state"] == "failed" and failed["reason"].startswith(name + ": "), failed
            assert (failed["outputs"], failed["frames"]) == ([], None), failed
        assert not temporaries(work), temporaries(work)
    # The same list from standard input.
    with open(os.path.join(work, "inputs.txt"), "rb") as listing:
        done = subprocess.run([*tools.prefix, *tools.launcher, tools.zamcv, "track",
                               "--inputs-from", "-", "--json", "-q"], cwd=work, stdin=listing,
                              capture_output=True, text=True, timeout=600)
    assert done.returncode == 3, done.stderr
    printed = [json.loads(line) for line in done.stdout.splitlines()]
    assert sorted(record["inputs"][0] for record in printed) == sorted(listed), done.stdout
    assert {record["inputs"][0]: record["state"] for record in printed if
            record["state"] == "failed"} == {"v/b/broken.mp4": "failed", "v/frame.png": "failed"}


@case
def index_is_padded_to_the_width_of_the_count_and_its_folders_made(tools, work):
    clips = make_clips(tools, work, ["a.avi"])
    inputs = clips * 12
    code, _, stderr = tools.run("track", *inputs, "-q", "--summary", "out/{index}/s.json",
                                "--tracks", "out/{stem}_{index}.csv", cwd=work)
    assert code == 0, stderr
    assert sorted(os.listdir(os.path.join(work, "out"))) == \
        sorted([f"{i:02d}" for i in range(12)] + [f"a_{i:02d}.csv" for i in range(12)])


@case
def exit_status_tells_all_some_and_none_done_apart(tools, work):
    clips = make_clips(tools, work, ["a.avi", "b.avi"])
    make_broken(work, "bad.mp4")
    open(os.path.join(work, "empty.txt"), "w").close()
    named = ["--tracks", "out/{stem}.csv"]
    # (arguments, exit status, last line of standard error)
    cases = [
        ([*clips, *named], 0, "zamcv: note: 2 of 2 inputs done"),
        ([*clips, "bad.mp4", *named], 3, "zamcv: 2 of 3 inputs done, 1 failed: bad.mp4"),
        (["bad.mp4", "missing.avi", *named], 2, "zamcv: 0 of 2 inputs done, 2 failed: "),
        ([*clips, "--bogus"], 2, "zamcv: --bogus: unknown option (see --help)"),
        (["--inputs-from", "empty.txt"], 2, "zamcv: empty.txt: names no inputs"),
        (["--inputs-from", "missing.txt"], 2, "zamcv: missing.txt: cannot be read"),
        (["--inputs-from", "-", "-"], 2, "zamcv: --inputs-from -: cannot be given with"),
        ([*clips, "--skip-existing"], 2, "zamcv: --skip-existing: needs an output"),
        ([*clips, "--skip-existing", "--tracks", "all.csv"], 2, "zamcv: --skip-existing: "),
        ([*clips, "--jobs", "0"], 2, "zamcv: --jobs: "),
        (["--status", "s.jsonl"], 2, "zamcv: --status: needs an INPUT"),
    ]
    for args, status, last in cases:
        code, _, stderr = tools.run("track", *args, cwd=work)
        assert code == status, (args, code, stderr)
        assert stderr.splitlines()[-1].startswith(last), (args, stderr)
    assert not os.path.exists(os.path.join(work, "all.csv"))


@case
def one_tracks_file_of_many_inputs_has_an_input_column_first(tools, work):
    clips = make_clips(tools, work, ["x/a.avi", "y/a b.avi", "z/c,d.avi"])
    make_broken(work, "bad.mp4")
    inputs = [clips[0], "bad.mp4", clips[1], clips[2]]
    for extension in ("csv", "jsonl"):
        code, _, stderr = tools.run("track", *inputs, "-q", "--jobs", "3", "--tracks",
                                    f"out/all.{extension}", cwd=work)
        assert code == 3, stderr
        merged = read(work, f"out/all.{extension}")
        if extension == "csv":
            header = "input," + alone(tools, work, clips[0]).splitlines()[0] + "\n"
            quoted = {clips[0]: clips[0], clips[1]: clips[1], clips[2]: '"z/c,d.avi"'}
            expected = header + "".join(
                "".join(f"{quoted[clip]},{row}\n"
                        for row in alone(tools, work, clip).splitlines()[1:])
                for clip in clips)
            assert merged == expected, merged[:400]
        else:
            rows = [json.loads(line) for line in merged.splitlines()]
            assert [next(iter(row)) for row in rows] == ["input"] * len(rows)
            assert [row["input"] for row in rows] == sorted(
                (row["input"] for row in rows), key=clips.index), "not in input order"
    # One input's file keeps the columns it had.
    code, _, stderr = tools.run("track", clips[0], "-q", "--tracks", "one.csv", cwd=work)
    assert code == 0 and read(work, "one.csv").startswith("id,frame,"), stderr
    assert not temporaries(work), temporaries(work)


@case
def inputs_that_would_write_one_file_are_refused_before_any_work(tools, work):
    # a_x.avi: what a.avi's output would be named with -o clips/{stem}_x.avi
    *clips, marked = make_clips(tools, work, ["clips/a.avi", "clips/b.avi", "clips/a_x.avi"])
    make_clips(tools, work, ["other/a.avi"])
    before = snapshot(work)
    cases = [
        ([*clips, "-o", "out/same.avi"], "out/same.avi"),
        ([*clips, "--summary", "./out/{index}/../s.json"], "s.json"),
        ([clips[0], "other/a.avi", *NAMES], "out/a.avi"),
        ([*clips, "--tracks", "-"], "--tracks -"),
        ([*clips, "-o", "-"], "-o -"),
        ([*clips, "--report", "out/r.html"], "out/r.html"),
        ([clips[0], marked, "-o", "clips/{stem}_x.avi"], "is an input file"),
        ([clips[0], "--summary", "out/s.html", "--report", "out/s.html"], "two outputs"),
        ([*clips, "--tracks", "out/all.csv", "--status", "out/all.csv"], "two outputs"),
        ([*clips, "--status", clips[1]], "is an input file"),
        ([*clips, "--tracks", "out/{stem}.csv", "--status", "out/a.csv"], "two outputs"),
        # Names that leave the folder their template starts in.
        ([*clips, "../x/a.avi", "--tracks", "out/{dir}/{stem}.csv"], "outside out"),
        (["clips/../../a.avi", "--tracks", "{dir}/{stem}.csv"], "outside ."),
        # Inputs whose name gives no stem.
        ([clips[0], "clips/...avi", "--tracks", "out/{stem}/t.csv"], "no {stem}"),
        (["http://127.0.0.1:1/file/...mkv", clips[0], "--tracks", "out/{stem}.csv"], "no {stem}"),
    ]
    for args, named in cases:
        code, stdout, stderr = tools.run("track", *args, cwd=work)
        assert (code, stdout) == (2, ""), (args, code, stdout)
        assert len(stderr.splitlines()) == 1 and named in stderr, (args, stderr)
        assert snapshot(work) == before, (args, changes(before, snapshot(work)))


@case
def an_image_among_videos_fails_alone(tools, work):
    clips = make_clips(tools, work, ["a.avi"])
    tools.run("track", "-q", "-o", os.path.join(work, "frame.png"))
    code, _, stderr = tools.run("track", "frame.png", clips[0], *NAMES, "-q", cwd=work)
    assert code == 3, stderr
    assert stderr.splitlines()[0].startswith("zamcv: frame.png: one image is not a sequence")
    assert read(work, "out/a.csv") == alone(tools, work, clips[0])
    assert not os.path.exists(os.path.join(work, "out", "frame.csv"))


@case
def a_stop_halfway_keeps_the_inputs_done_and_skip_existing_goes_on(tools, work):
    if tools.windows:
        print("skipped: a Windows program under Wine receives no SIGINT from outside")
        return SKIPPED
    clips = make_clips(tools, work, [f"v/{i:02d}.avi" for i in range(16)], frames=60)
    expected = {name: alone(tools, work, name) for name in clips}
    for stop, name, jobs in ((signal.SIGINT, "SIGINT", "2"), (signal.SIGTERM, "SIGTERM", "1")):
        shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
        if os.path.exists(os.path.join(work, "status.jsonl")):
            os.remove(os.path.join(work, "status.jsonl"))
        args = ["track", *clips, "--jobs", jobs, "-q", "-o", "out/{stem}.avi", "--tracks",
                "out/{stem}.csv", "--status", "status.jsonl"]
        run = subprocess.Popen([*tools.prefix, *tools.launcher, tools.zamcv, *args], cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        status = os.path.join(work, "status.jsonl")
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and run.poll() is None:
            if os.path.exists(status) and len(read(work, "status.jsonl").splitlines()) >= 4:
                break
            time.sleep(0.01)
        run.send_signal(stop)
        _, stderr = run.communicate(timeout=120)
        assert run.returncode == 128 + stop, (name, run.returncode, stderr)
        ended = statuses(work, "status.jsonl")
        done = sorted(input for input, record in ended.items() if record["state"] == "done")
        assert 4 <= len(done) < 16, (name, ended)
        assert stderr.splitlines()[-1].startswith(
            f"zamcv: stopped by {name}: {len(done)} of 16 inputs done and kept"), stderr
        # Each input done has its outputs whole, the others none; nothing half-written.
        written = sorted(os.listdir(os.path.join(work, "out")))
        assert written == sorted(f"{input[2:-4]}.{kind}" for input in done
                                 for kind in ("avi", "csv")), (name, written)
        assert not temporaries(work), temporaries(work)
        for input in done:
            assert read(work, f"out/{input[2:-4]}.csv") == expected[input], (name, input)
        # Started again, the inputs done are skipped and the rest tracked.
        code, _, stderr = tools.run(*args, "--skip-existing", cwd=work)
        assert code == 0, stderr
        again = statuses(work, "status.jsonl")
        assert sorted(n for n, r in again.items() if r["state"] == "skipped") == done, again
        assert sorted(n for n, r in again.items() if r["state"] == "done") == \
            sorted(set(clips) - set(done)), again
        assert len(os.listdir(os.path.join(work, "out"))) == 32


def recipe(tools, name):
    """The shell block of the README right after the line <!-- recipe: NAME -->."""
    with open(tools.readme) as text:
        found = re.search(r"<!-- recipe: " + name + r" -->\n```sh\n(.*?)```", text.read(),
                          flags=re.S)
    assert found, f"the README has no {name} recipe"
    return found[1]


def with_zamcv_on_path(tools, work):
    """An environment whose zamcv is the one under test."""
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    if not os.path.exists(os.path.join(bin_dir, "zamcv")):
        os.symlink(os.path.abspath(tools.zamcv), os.path.join(bin_dir, "zamcv"))
    return dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])


def make_lab(tools, work):
    """The inputs of a lab: same names in two folders, a space, a non-ASCII
    letter, a truncated clip and a broken one; inputs.txt lists them."""
    names = ["v/a/same.mp4", "v/b/same.mp4", "v/a/with space.mp4", "v/b/café.mp4"]
    make_clips(tools, work, names)
    make_truncated(tools, work, "v/a/cut.avi")
    make_broken(work, "v/b/broken.mp4")
    listed = [*names, "v/a/cut.avi", "v/b/broken.mp4"]
    with open(os.path.join(work, "inputs.txt"), "w") as listing:
        listing.write("\n".join(listed) + "\n")
    shutil.rmtree(os.path.join(work, "out"))
    return names  # the cut clip's tracks are not compared: see above


def check_lab_tracks(tools, work, tracked, prefix="out/"):
    for name in tracked:
        assert read(work, prefix + os.path.splitext(name)[0] + ".csv") == \
            alone(tools, work, name), name


@case
def gnu_parallel_recipe_of_the_readme_tracks_every_input_and_resumes_the_failed(tools, work):
    if tools.launcher or tools.prefix or not shutil.which("parallel"):
        print("skipped: GNU parallel runs zamcv only natively")
        return SKIPPED
    tracked = make_lab(tools, work)
    script = recipe(tools, "parallel")
    assert "--joblog" in script and "--resume-failed" in script, script
    env = with_zamcv_on_path(tools, work)
    first = subprocess.run(["bash", "-c", script], cwd=work, env=env, capture_output=True,
                           text=True, timeout=300)
    assert first.returncode == 1, first.stderr  # one job failed
    check_lab_tracks(tools, work, tracked)
    # The broken clip mended, a second run tracks it and nothing else.
    tools.video(os.path.join(work, "v/b/broken.mp4"), 5, 96, 64)
    before = {name: os.stat(os.path.join(work, "out", os.path.splitext(name)[0] + ".csv")).st_mtime_ns
              for name in tracked}
    second = subprocess.run(["bash", "-c", script], cwd=work, env=env, capture_output=True,
                            text=True, timeout=300)
    assert second.returncode == 0, second.stderr
    check_lab_tracks(tools, work, [*tracked, "v/b/broken.mp4"])
    assert before == {name: os.stat(os.path.join(work, "out", os.path.splitext(name)[0] + ".csv")).st_mtime_ns
                      for name in tracked}
    log = [row.split("\t") for row in read(work, "out/runs.log").splitlines()[1:]]
    # The failed job's line, exit status 2, then its second run's.
    assert len(log) == 7 and sorted(row[6] for row in log) == ["0"] * 6 + ["2"], log
    assert [row[0] for row in log if row[6] == "2"] == [log[-1][0]], log


def snakemake_run(tools, work, extra=(), env_extra=None, jobs=3):
    tracked = make_lab(tools, work)
    os.remove(os.path.join(work, "v/b/broken.mp4"))  # a workflow stops at a failed job
    snakefile = os.path.join(os.path.dirname(tools.readme), "examples", "batch", "Snakefile")
    env = dict(with_zamcv_on_path(tools, work), **(env_extra or {}))
    done = subprocess.run(["snakemake", "-s", snakefile, "-d", os.path.join(work, "wf"), "-j",
                           str(jobs), *extra, "--config", f"videos={os.path.join(work, 'v')}",
                           f"out={os.path.join(work, 'result')}"], cwd=work, env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    with open(os.path.join(work, "result", "all_tracks.csv")) as merged:
        rows = merged.read().splitlines()
    assert rows[0] == "input," + alone(tools, work, tracked[0]).splitlines()[0], rows[0]
    for name in tracked:
        key = os.path.relpath(name, "v")
        own = ["," .join([key if "," not in key else f'"{key}"', row])
               for row in alone(tools, work, name).splitlines()[1:]]
        assert [row for row in rows[1:] if row.startswith(key + ",")] == own, name
    return done


@case
def the_example_snakefile_tracks_every_video_under_a_folder_into_one_table(tools, work):
    if tools.launcher or tools.prefix or not shutil.which("snakemake"):
        print("skipped: snakemake is not installed, or runs zamcv only natively")
        return SKIPPED
    snakemake_run(tools, work)


DAEMONS = ["munged", "slurmctld", "slurmd", "sbatch", "sinfo"]


def end_with_this_process():
    """Asks for SIGTERM when the test's process ends, killed before it could
    stop the daemons itself."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(check, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.1)
    raise AssertionError(f"{what} did not happen within {seconds} s")


class Cluster:
    """munged, slurmctld and slurmd under `root`, and the environment that
    reaches them."""

    def __init__(self, root):
        self.root = root
        self.daemons = []
        self.node = socket.gethostname().split(".")[0]  # as hostname -s
        munge = pwd.getpwnam("munge")
        # The socket's folder searchable by all; the key and the logs munge's own.
        os.makedirs(root)
        for folder in (os.path.dirname(root), root):
            os.chmod(folder, 0o755)
        self.socket_dir = os.path.join(root, "munge")
        private = os.path.join(self.socket_dir, "private")
        os.makedirs(private)
        os.chmod(self.socket_dir, 0o755)
        os.chmod(private, 0o700)
        key = os.path.join(private, "munge.key")
        with open(key, "wb") as out:
            out.write(os.urandom(1024))
        os.chmod(key, 0o400)
        for path in (self.socket_dir, private, key):
            os.chown(path, munge.pw_uid, munge.pw_gid)
        self.socket = os.path.join(self.socket_dir, "munge.socket")
        self.start(["setpriv", f"--reuid={munge.pw_uid}", f"--regid={munge.pw_gid}",
                    "--init-groups", "--pdeathsig", "TERM", "munged", "--foreground", "--force",
                    f"--socket={self.socket}", f"--key-file={key}",
                    f"--log-file={private}/munged.log", f"--pid-file={private}/munged.pid",
                    f"--seed-file={private}/munged.seed"], "munged")
        wait_for(lambda: os.path.exists(self.socket), "munged's socket")
        self.conf = self.write_conf()
        self.env = dict(os.environ, SLURM_CONF=self.conf)
        self.start(["slurmctld", "-D", "-i", "-f", self.conf], "slurmctld")
        self.start(["slurmd", "-D", "-f", self.conf, "-N", self.node], "slurmd")
        wait_for(self.idle, "the node's becoming idle", 60)

    def write_conf(self):
        state = os.path.join(self.root, "state")
        spool = os.path.join(self.root, "spool")
        os.makedirs(state)
        os.makedirs(spool)
        conf = os.path.join(self.root, "slurm.conf")
        with open(conf, "w") as out:
            out.write(f"""ClusterName=zamcvtest
SlurmctldHost={self.node}(127.0.0.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket={self.socket}
CredType=cred/munge
StateSaveLocation={state}
SlurmdSpoolDir={spool}
SlurmctldPidFile={state}/slurmctld.pid
SlurmdPidFile={spool}/slurmd.pid
SlurmctldLogFile={state}/slurmctld.log
SlurmdLogFile={spool}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
MessageTimeout=30
NodeName={self.node} NodeAddr=127.0.0.1 CPUs=8 RealMemory=4000 State=UNKNOWN
PartitionName=zamcv Nodes={self.node} Default=YES MaxTime=INFINITE State=UP
""")
        return conf

    def start(self, command, name):
        log = open(os.path.join(self.root, name + ".out"), "w")
        self.daemons.append((name, subprocess.Popen(command, stdout=log, stderr=log,
                                                     env=getattr(self, "env", None),
                                                     preexec_fn=end_with_this_process)))

    def idle(self):
        for name, daemon in self.daemons:
            if daemon.poll() is not None:
                raise AssertionError(f"{name} ended: {self.log(name)}")
        done = subprocess.run(["sinfo", "-h", "-o", "%T"], env=self.env, capture_output=True,
                              text=True)
        return done.stdout.strip() == "idle"

    def log(self, name):
        with open(os.path.join(self.root, name + ".out")) as text:
            return text.read()[-2000:]

    def stop(self):
        for _, daemon in reversed(self.daemons):
            if daemon.poll() is None:
                os.kill(daemon.pid, 15)
        for _, daemon in reversed(self.daemons):
            try:
                daemon.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.kill(daemon.pid, 9)
                daemon.wait()


def missing_engine(tools):
    if tools.launcher or tools.prefix:
        return "Slurm runs zamcv only natively"
    if os.geteuid() != 0:
        return "slurmd runs jobs as their users only when started as root"
    missing = [name for name in DAEMONS if not shutil.which(name)]
    if missing:
        return "not installed: " + ", ".join(missing) + " (Debian's slurm-wlm and munge)"
    try:
        pwd.getpwnam("munge")
    except KeyError:
        return "there is no user munge (Debian's munge makes it)"
    if not os.path.isdir("/sys/fs/cgroup") or not os.listdir("/sys/fs/cgroup"):
        return "slurmd needs a cgroup file system, and /sys/fs/cgroup has none here"
    return None


@case
def readme_slurm_recipe_and_the_snakefile_run_on_a_cluster_of_one_node(tools, work):
    reason = missing_engine(tools)
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED
    lab = os.path.join(work, "lab")
    os.makedirs(lab)
    tracked = make_lab(tools, lab)
    more = make_clips(tools, lab, [f"v/c/{i}.avi" for i in range(4)])
    with open(os.path.join(lab, "inputs.txt"), "a") as listing:
        listing.write("# four more\n\n" + "\n".join(more) + "\n")
    script = recipe(tools, "slurm")
    began = time.monotonic()
    cluster = Cluster(os.path.join(work, "cluster"))
    print(f"cluster up after {time.monotonic() - began:.1f} s")
    try:
        env = dict(with_zamcv_on_path(tools, lab), SLURM_CONF=cluster.conf)
        first = subprocess.run(["bash", "-c", script], cwd=lab, env=env, capture_output=True,
                               text=True, timeout=300)
        print(f"first submission done after {time.monotonic() - began:.1f} s")
        assert first.returncode == 3, (first.returncode, first.stdout, first.stderr)
        # 10 inputs, 8 a task: 2 tasks, each with its log and status file.
        assert len(os.listdir(os.path.join(lab, "logs"))) == 2, os.listdir(lab + "/logs")
        check_lab_tracks(tools, lab, [*tracked, *more])
        ended = {}
        for name in os.listdir(os.path.join(lab, "out")):
            if name.startswith("status_"):
                ended.update(statuses(lab, "out/" + name))
        assert len(ended) == 10 and ended["v/b/broken.mp4"]["state"] == "failed", ended
        # Mended, the broken input alone is submitted again.
        tools.video(os.path.join(lab, "v/b/broken.mp4"), 5, 96, 64)
        second = subprocess.run(["bash", "-c", script], cwd=lab, env=env, capture_output=True,
                                text=True, timeout=300)
        print(f"second submission done after {time.monotonic() - began:.1f} s")
        assert second.returncode == 0, (second.stdout, second.stderr)
        assert read(lab, "out/todo.txt") == "v/b/broken.mp4\n"
        assert len(os.listdir(os.path.join(lab, "logs"))) == 3
        check_lab_tracks(tools, lab, ["v/b/broken.mp4"])
        # Snakemake, each job a Slurm job.
        flow = os.path.join(work, "flow")
        os.makedirs(os.path.join(flow, "wf", "logs"))
        snakemake_run(tools, flow, ["--cluster", "sbatch --cpus-per-task=1 --output=logs/%j.txt",
                                    "--latency-wait", "5"], env_extra={"SLURM_CONF": cluster.conf},
                       jobs=8)
        print(f"snakemake done after {time.monotonic() - began:.1f} s")
        assert os.listdir(os.path.join(flow, "wf", "logs")), "no job went through Slurm"
    except AssertionError:
        for name, _ in cluster.daemons:
            print(f"--- {name}:\n{cluster.log(name)}")
        raise
    finally:
        cluster.stop()


if __name__ == "__main__":
    main()
