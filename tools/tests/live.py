"""zamcv on live inputs: a video on standard input, an HTTP stream served by
ffmpeg on 127.0.0.1, URLs that nothing serves, and frames dropped when the
tracking falls behind."""

import functools
import http.server
import json
import os
import signal
import socket
import subprocess
import threading
import time

from zamcv_cli import SKIPPED, case, main


def stream_command(frames, size="320x240", rate=25):
    """ffmpeg writing a test pattern as Matroska (MJPEG, which every build decodes)."""
    return ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}",
            "-frames:v", str(frames), "-c:v", "mjpeg", "-q:v", "3", "-f", "matroska"]


def zamcv_command(tools, *args):
    return [*tools.prefix, *tools.launcher, tools.zamcv, *args]


def piped(tools, producer, *args, cwd=None):
    """Runs zamcv with `producer`'s standard output as its standard input;
    returns (exit code, stdout, stderr)."""
    source = subprocess.Popen(producer, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        done = subprocess.run(zamcv_command(tools, *args), stdin=source.stdout, cwd=cwd,
                              capture_output=True, text=True, timeout=600)
    finally:
        source.stdout.close()
        source.wait(timeout=60)
    return done.returncode, done.stdout, done.stderr


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def summary_of(path):
    with open(path) as summary:
        return json.load(summary)


def counted_frames(path):
    done = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path],
                          capture_output=True, text=True, check=True)
    return int(done.stdout.strip())


@case
def stream_on_standard_input_tracks_as_the_same_stream_saved_to_a_file(tools, work):
    saved = os.path.join(work, "saved.mkv")
    subprocess.run([*stream_command(40), saved], check=True)
    # A pipe cannot seek: a part of it is decoded from its start.
    for options in ([], ["--start", "0.5", "--frames", "6"]):
        code, _, stderr = piped(tools, [*stream_command(40), "-"], "track", "-", *options,
                                "--tracks", "piped.csv", "--summary", "piped.json", cwd=work)
        assert code == 0, stderr
        code, _, stderr = tools.run("track", saved, *options, "--tracks", "saved.csv", "-q",
                                    cwd=work)
        assert code == 0, stderr
        with open(os.path.join(work, "piped.csv")) as a, open(os.path.join(work, "saved.csv")) as b:
            assert a.read() == b.read(), f"the tracks differ with {options}"
        summary = summary_of(os.path.join(work, "piped.json"))
        assert summary["inputs"] == ["-"], summary
        assert summary["frames"] == (6 if options else 40), summary
        assert summary["frames_dropped"] == 0, "a pipe has every frame tracked by default"


@case
def info_on_standard_input_says_live_and_gives_no_frame_count(tools, work):
    code, stdout, stderr = piped(tools, [*stream_command(5), "-"], "info", "-", "--json")
    assert code == 0, stderr
    described = json.loads(stdout)["inputs"][0]
    assert described["live"] is True and described["width"] == 320, described
    assert described["frame_rate"] == "25/1", described
    assert "frames" not in described and "duration" not in described, described


def holds_staged_data(work):
    """Whether a staged output beside the run holds data."""
    for root, _, files in os.walk(work):
        if ".zamcv-" in root and any(os.path.getsize(os.path.join(root, f)) for f in files):
            return True
    return False


def start_tracking(tools, url, work, *args):
    """Starts zamcv on `url` and waits until it writes frames; starts it again
    while the server is not yet listening."""
    deadline = time.monotonic() + 60
    while True:
        run = subprocess.Popen(zamcv_command(tools, "track", url, *args), cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        while run.poll() is None and not holds_staged_data(work):
            assert time.monotonic() < deadline, "no frame was written"
            time.sleep(0.02)
        if run.poll() is None:
            return run
        _, stderr = run.communicate()
        assert "cannot be opened" in stderr and time.monotonic() < deadline, stderr
        time.sleep(0.1)


@case
def http_stream_ended_by_sigint_leaves_a_playable_mp4_with_every_frame_counted(tools, work):
    port = free_port()
    # Sent at its own pace for 20 s at most, so that it stops by itself.
    server = subprocess.Popen(["ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=25", "-t", "20", "-c:v", "mjpeg",
                               "-listen", "1", "-f", "matroska", f"http://127.0.0.1:{port}"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        url = f"http://viewer:secret@127.0.0.1:{port}/live.mkv"
        run = start_tracking(tools, url, work, "-o", "out.mp4", "--summary", "out.json")
        time.sleep(1)
        run.send_signal(signal.SIGINT)
        stdout, stderr = run.communicate(timeout=60)
    finally:
        server.kill()
        server.wait()
    assert run.returncode == 130, (run.returncode, stderr)
    *notes, last = stderr.strip().splitlines()
    assert last == "zamcv: stopped by SIGINT; every output finished", stderr
    assert all(line.startswith("zamcv: note: ") for line in notes), stderr
    summary = summary_of(os.path.join(work, "out.json"))
    assert summary["frames"] > 10, summary
    assert counted_frames(os.path.join(work, "out.mp4")) == summary["frames"]
    for text in (stdout, stderr, json.dumps(summary)):
        assert "secret" not in text, text
    assert summary["inputs"] == [f"http://viewer:***@127.0.0.1:{port}/live.mkv"], summary


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@case
def http_reads_a_served_video_but_never_a_playlist(tools, work):
    subprocess.run([*stream_command(12), os.path.join(work, "clip.mkv")], check=True)
    # A playlist that would have FFmpeg read a local file, and one over HTTP.
    for name, entry in (("local.m3u8", f"file:{work}/clip.mkv"), ("remote.m3u8", "clip.mkv")):
        with open(os.path.join(work, name), "w") as playlist:
            playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                           f"{entry}\n#EXT-X-ENDLIST\n")
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=work))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    try:
        code, _, stderr = tools.run("track", f"{base}/clip.mkv", "--no-drop-late", "--summary",
                                    "clip.json", "-q", cwd=work)
        assert code == 0, stderr
        assert summary_of(os.path.join(work, "clip.json"))["frames"] == 12
        for name in ("local.m3u8", "remote.m3u8"):
            code, _, stderr = tools.run("track", f"{base}/{name}", cwd=work)
            assert code == 2 and stderr.count("\n") == 1, (name, code, stderr)
            assert f"{base}/{name}: cannot be opened" in stderr, stderr
    finally:
        server.shutdown()
        server.server_close()


class ShortReply(QuietHandler):
    """Sends the whole file but declares more bytes than it holds, then hangs
    up: the reader's last read fails."""

    def do_GET(self):
        with open(os.path.join(self.directory, os.path.basename(self.path)), "rb") as served:
            body = served.read()
        self.send_response(200)
        self.send_header("Content-Type", "video/x-matroska")
        self.send_header("Content-Length", str(len(body) + 100000))
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


@case
def a_read_that_fails_still_tracks_every_frame_the_decoder_holds(tools, work):
    # H.264 on frame threads: the decoder holds a frame a core, and more for
    # its reordering, when the read fails.
    clip = os.path.join(work, "clip.mkv")
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                    "-frames:v", "30", "-c:v", "libx264", "-g", "30", clip], check=True)
    expected = counted_frames(clip)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(ShortReply, directory=work))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/clip.mkv"
    # Every core, and one; Windows programs under Wine keep the runner's cores.
    cores = [None] if tools.windows else [None, {min(os.sched_getaffinity(0))}]
    failures = []
    try:
        for only in cores:
            done = subprocess.run(zamcv_command(tools, "track", url, "--no-drop-late", "--summary", "s.json"),
                                  cwd=work, capture_output=True, text=True, timeout=600,
                                  preexec_fn=(lambda: os.sched_setaffinity(0, only)) if only else None)
            frames = summary_of(os.path.join(work, "s.json"))["frames"] if done.returncode == 0 else None
            warned = "cannot be read: " in done.stderr and f"the video ends after {expected} frames" in done.stderr
            if frames != expected or not warned or done.stderr.count("\n") != 1:
                failures.append(f"cores {only or 'all'}: exit {done.returncode}, {frames} frames of "
                                f"{expected}, stderr {done.stderr!r}")
    finally:
        server.shutdown()
        server.server_close()
    assert not failures, "\n".join(failures)


@case
def a_live_stream_that_changes_size_ends_there_keeping_what_was_tracked(tools, work):
    # Two MPEG-TS streams one after the other, as a sender restarted at
    # another size gives them.
    parts = []
    for size in ("320x240", "160x120"):
        parts.append(os.path.join(work, f"{size}.ts"))
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=25",
                        "-frames:v", "20", "-c:v", "mpeg4", "-f", "mpegts", parts[-1]], check=True)
    # AVI: MJPEG, which every build writes without a note.
    code, _, stderr = piped(tools, ["cat", *parts], "track", "-", "-o", "out.avi", "--tracks", "t.csv",
                            "--summary", "s.json", "--no-drop-late", cwd=work)
    assert code == 0 and stderr.count("\n") == 1, (code, stderr)
    assert "standard input: the frame size changed from 320x240 to 160x120" in stderr, stderr
    frames = summary_of(os.path.join(work, "s.json"))["frames"]
    assert frames > 10 and counted_frames(os.path.join(work, "out.avi")) == frames, frames
    assert os.path.getsize(os.path.join(work, "t.csv")) > 0


def silent_server():
    """A TCP server that accepts connections and never says anything; returns
    (port, stop, the connections it holds)."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    held = []

    def accept():
        while True:
            try:
                held.append(server.accept()[0])
            except OSError:
                return

    threading.Thread(target=accept, daemon=True).start()

    def stop():
        server.close()
        for connection in held:
            connection.close()
    return server.getsockname()[1], stop, held


def timed_run(tools, *args, cwd):
    """Runs zamcv; returns (exit code, stderr, seconds taken)."""
    begin = time.monotonic()
    code, _, stderr = tools.run(*args, cwd=cwd)
    return code, stderr, time.monotonic() - begin


@case
def urls_that_nothing_serves_fail_in_one_line_within_the_timeout(tools, work):
    port, stop, _ = silent_server()
    refused = free_port()
    # What starting and ending the tool takes here (much more under the
    # sanitizers), for the bound on the runs that wait.
    _, _, startup = timed_run(tools, "--version", cwd=work)
    # (URL, what the line must say, whether the run waits for the timeout);
    # the password is never printed. Under Wine a connection to a closed port
    # may time out instead of being refused.
    cases = [(f"http://user:secret@127.0.0.1:{refused}/a.mkv",
              "cannot be opened" if tools.windows else "Connection refused", False),
             (f"http://user:secret@127.0.0.1:{port}/a.mkv", "cannot be opened", True),
             (f"tcp://127.0.0.1:{port}", "cannot be opened", True),
             (f"rtsp://user:secret@127.0.0.1:{port}/cam", "cannot be opened", True)]
    failures = []
    try:
        for url, said, waits in cases:
            for command in ("track", "info"):
                code, stderr, seconds = timed_run(tools, command, url, "--timeout", "2", cwd=work)
                lines = stderr.splitlines()
                name = f"{command} {url}"
                if code != 2 or len(lines) != 1 or said not in stderr:
                    failures.append(f"{name}: exit {code}, {stderr!r}")
                if "secret" in stderr or url.replace("secret", "***") not in stderr:
                    failures.append(f"{name}: the URL is not shown masked: {stderr!r}")
                if seconds > 2 + 2 * startup + 5 or (waits and seconds < 1.9):
                    failures.append(f"{name}: took {seconds:.1f} s with --timeout 2")
    finally:
        stop()
    assert not failures, "\n".join(failures)


@case
def sigterm_while_a_stream_waits_ends_at_once(tools, work):
    if tools.windows:
        return SKIPPED  # a Windows program receives no SIGTERM from outside
    port, stop, held = silent_server()
    try:
        run = tools.start("track", f"http://127.0.0.1:{port}/a.mkv", "--timeout", "60")
        deadline = time.monotonic() + 60
        while not held and time.monotonic() < deadline:  # waiting for the answer now
            time.sleep(0.02)
        time.sleep(0.2)
        run.send_signal(signal.SIGTERM)
        _, stderr = run.communicate(timeout=10)
    finally:
        stop()
    assert run.returncode == 143, (run.returncode, stderr)
    assert stderr.count("\n") == 1 and "SIGTERM" in stderr, stderr


@case
def drop_late_on_a_fast_pipe_drops_frames_and_counts_them(tools, work):
    saved = os.path.join(work, "big.mkv")
    subprocess.run([*stream_command(150, size="640x480"), saved], check=True)
    # Many points over a wide window: tracking is many times slower than
    # decoding, so that the read-ahead queue stays full for longer than the
    # second it waits before dropping.
    slow = ["--max-corners", "2000", "--min-distance", "2", "--quality", "0.001",
            "--window", "60", "-q"]
    results = {}
    # Every frame of a pipe is tracked by default, at any speed.
    for name, extra in (("dropping", [*slow, "--drop-late"]), ("every", ["-q"])):
        code, _, stderr = piped(tools, ["cat", saved], "track", "-", *extra,
                                "--summary", f"{name}.json", cwd=work)
        assert code == 0, stderr
        results[name] = summary_of(os.path.join(work, f"{name}.json"))
    dropping, every = results["dropping"], results["every"]
    assert dropping["frames_dropped"] > 0, dropping
    assert dropping["frames"] + dropping["frames_dropped"] == 150, dropping
    assert len(dropping["tracked_per_frame"]) == dropping["frames"] - 1
    assert every["frames"] == 150 and every["frames_dropped"] == 0, every


def served_stream(port, frames, rate, size="320x240", container="matroska"):
    """ffmpeg serving `frames` frames over HTTP on 127.0.0.1, at their own pace (-re):
    MJPEG, or in MPEG-TS (which has no MJPEG) MPEG-2 video."""
    codec = "mpeg2video" if container == "mpegts" else "mjpeg"
    return subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                             f"testsrc2=size={size}:rate={rate}", "-frames:v", str(frames),
                             "-c:v", codec, "-q:v", "3", "-listen", "1", "-f", container,
                             f"http://127.0.0.1:{port}"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def track_served(tools, work, frames, rate, *options, size="320x240", container="matroska"):
    """The summary of zamcv tracking a paced stream to its end, by default
    dropping late frames as for every stream."""
    port = free_port()
    server = served_stream(port, frames, rate, size, container)
    try:
        deadline = time.monotonic() + 60
        while True:
            done = subprocess.run(
                zamcv_command(tools, "track", f"http://127.0.0.1:{port}/live", "-q",
                              "--summary", "summary.json", *options),
                cwd=work, capture_output=True, text=True, timeout=120)
            if done.returncode == 0 or time.monotonic() > deadline:
                break
            time.sleep(0.1)  # the server was not listening yet
    finally:
        server.kill()
        server.wait()
    assert done.returncode == 0, (done.stderr, server.stderr.read())
    return summary_of(os.path.join(work, "summary.json"))


@case
def paced_stream_that_tracking_keeps_up_with_loses_no_frame(tools, work):
    # 25 fps for 3 s, in Matroska and in MPEG-TS (not in the Windows build's
    # FFmpeg, which has neither its demuxer nor MPEG-2 video), annotated into a
    # video as well.
    for container in ("matroska",) if tools.windows else ("matroska", "mpegts"):
        summary = track_served(tools, work, 75, 25, "-o", "out.mkv", container=container)
        # The case needs tracking to keep up with the stream: where a frame's
        # tracking alone takes half its 40 ms (a loaded machine, or Wine),
        # dropping is right, and nothing here says otherwise.
        if summary["tracking_ms_per_frame"] > 20:
            print(f"skipped: tracking takes {summary['tracking_ms_per_frame']:.1f} ms a frame "
                  "here, too slow to keep up with 25 fps for sure")
            return SKIPPED
        assert summary["frames_dropped"] == 0, (container, summary)
        assert summary["frames"] == 75, (container, summary)
        assert counted_frames(os.path.join(work, "out.mkv")) == 75, container


@case
def stream_faster_than_tracking_drops_only_what_it_falls_behind_on(tools, work):
    # 640x480 at 100 fps for 4 s, with tracking slowed to some 30 ms a frame.
    slow = ["--max-corners", "2000", "--min-distance", "2", "--quality", "0.001",
            "--window", "60"]
    summary = track_served(tools, work, 400, 100, *slow, size="640x480")
    assert summary["frames_dropped"] > 0, summary
    assert summary["frames"] + summary["frames_dropped"] == 400, summary
    assert len(summary["tracked_per_frame"]) == summary["frames"] - 1


@case
def standard_input_that_is_a_terminal_or_closed_is_refused_in_one_line(tools, work):
    if tools.windows:
        return SKIPPED  # no pseudo-terminals
    leader, follower = os.openpty()
    try:
        cases = [("a terminal", {"stdin": follower}, "standard input is a terminal"),
                 ("closed", {"preexec_fn": lambda: os.close(0)}, "standard input"),
                 ("empty", {"stdin": subprocess.DEVNULL}, "standard input")]
        failures = []
        for name, how, said in cases:
            done = subprocess.run(zamcv_command(tools, "track", "-"), capture_output=False,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  timeout=60, **how)
            lines = done.stderr.splitlines()
            if done.returncode != 2 or len(lines) != 1 or said not in done.stderr:
                failures.append(f"{name}: exit {done.returncode}, {done.stderr!r}")
    finally:
        os.close(leader)
        os.close(follower)
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
