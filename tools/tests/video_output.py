"""zamcv track's annotated video as ffprobe and ffmpeg read it: the input's own
frame times kept, odd sizes written to every container, the video on a pipe,
and the quality options."""

import json
import os
import subprocess

from zamcv_cli import case, ffmpeg, main, needs_ffmpeg

# The containers that keep each frame's time, and those kept at a constant rate.
TIMED = [".mkv", ".mp4", ".mov", ".webm"]


def probe(path, stdin=None):
    """ffprobe's stream and format of a file, or of `stdin` with path "-"."""
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "format=format_name,duration:stream=codec_name,width,height",
                           "-of", "json", path], input=stdin, capture_output=True, check=True)
    probed = json.loads(done.stdout)
    return probed["streams"][0], probed["format"]


def frame_times(path):
    """Every frame's presentation time, in seconds, in order."""
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "frame=pts_time", "-of", "csv=p=0", path],
                          capture_output=True, text=True, check=True)
    return [float(line.strip(",")) for line in done.stdout.split()]


def variable_rate_video(work):
    """60 frames at 30 fps, then 40 at 10 fps: 6 s, though the stream says 30 fps."""
    path = os.path.join(work, "vfr.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-frames:v", "100", "-vf",
           "setpts='if(lt(N,60),N/30,2+(N-60)/10)/TB'", "-fps_mode", "passthrough",
           "-c:v", "libx264", path)
    return path


@case
@needs_ffmpeg
def variable_rate_input_keeps_its_times_in_every_timed_container(tools, work):
    source = variable_rate_video(work)
    wanted = frame_times(source)
    assert len(wanted) == 100 and abs(wanted[-1] - 5.9) < 1e-3, wanted[-5:]
    _, source_format = probe(source)
    longest = 0.1  # the longest frame period of the input
    for extension in TIMED:
        out = os.path.join(work, "out" + extension)
        code, _, stderr = tools.run("track", source, "-o", out, "-q")
        assert code == 0, (extension, stderr)
        times = frame_times(out)
        assert len(times) == len(wanted), (extension, len(times))
        # Matroska and WebM keep milliseconds.
        worst = max(abs(a - b) for a, b in zip(times, wanted))
        assert worst < 1.5e-3, (extension, worst)
        _, out_format = probe(out)
        assert abs(float(out_format["duration"]) - float(source_format["duration"])) <= longest, \
            (extension, out_format["duration"], source_format["duration"])


@case
@needs_ffmpeg
def avi_and_fps_keep_a_constant_rate(tools, work):
    source = variable_rate_video(work)
    # (output, options, the rate every frame is shown at)
    runs = [("out.avi", [], 30), ("fixed.mkv", ["--fps", "25"], 25),
            ("fixed.mp4", ["--fps", "50"], 50)]
    for name, options, rate in runs:
        out = os.path.join(work, name)
        code, _, stderr = tools.run("track", source, "-o", out, "-q", *options)
        assert code == 0, (name, stderr)
        times = frame_times(out)
        assert len(times) == 100, (name, len(times))
        worst = max(abs(t - i / rate) for i, t in enumerate(times))
        assert worst < 1.5e-3, (name, worst)


# Sizes the reader takes: odd widths, heights or both, down to one pixel.
ODD_SIZES = [(641, 479), (641, 480), (640, 479), (17, 9), (1, 1)]
# (extension, codec as ffprobe names it, whether it is H.264, which pads to even sizes)
CONTAINERS = [(".mp4", "h264", True), (".mkv", "h264", True), (".mov", "h264", True),
              (".webm", "vp9", False), (".avi", "mjpeg", False)]


@case
@needs_ffmpeg
def odd_sizes_write_to_every_container(tools, work):
    for width, height in ODD_SIZES:
        source = os.path.join(work, f"in_{width}x{height}.mkv")
        # 4:4:4 H.264 holds any size, as a phone or screen recorder may write it.
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", "5", "-vf",
               f"scale={width}:{height}", "-pix_fmt", "yuv444p", "-c:v", "libx264", source)
        for extension, codec, even in CONTAINERS:
            label = f"{width}x{height}{extension}"
            out = os.path.join(work, f"out_{width}x{height}{extension}")
            code, _, stderr = tools.run("track", source, "-o", out)
            assert code == 0, (label, stderr)
            stream, _ = probe(out)
            assert stream["codec_name"] == codec, (label, stream)
            padded = even and (width % 2 or height % 2)
            wanted = (width + width % 2, height + height % 2) if padded else (width, height)
            assert (stream["width"], stream["height"]) == wanted, (label, stream)
            said = f"zamcv: note: {out}: H.264 takes only even sizes; {width}x{height} is " \
                   f"written as {wanted[0]}x{wanted[1]}"
            assert (said in stderr) == bool(padded), (label, stderr)
            decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", out, "-f",
                                      "null", "-"], capture_output=True, text=True)
            assert decoded.returncode == 0 and decoded.stderr == "", (label, decoded.stderr)


def small_video(work, name="in.mp4", frames=20):
    path = os.path.join(work, name)
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", str(frames),
           "-c:v", "libx264", path)
    return path


def track_to_pipe(tools, source, *options):
    """zamcv track SOURCE -o - OPTIONS | ffprobe -: what ffprobe reads from the
    pipe, every frame counted, and zamcv's exit code and messages."""
    zamcv = subprocess.Popen([*tools.launcher, tools.zamcv, "track", source, "-o", "-",
                              *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    probed = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "format=format_name:stream=codec_name,width,height,"
                             "nb_read_frames", "-of", "json", "-"], stdin=zamcv.stdout,
                            capture_output=True, text=True)
    zamcv.stdout.close()
    stderr = zamcv.stderr.read().decode()
    code = zamcv.wait()
    assert probed.returncode == 0, probed.stderr
    document = json.loads(probed.stdout)
    return document["streams"][0], document["format"], code, stderr


@case
@needs_ffmpeg
def video_on_standard_output_reads_from_a_pipe(tools, work):
    source = small_video(work)
    # (--format, what ffprobe calls the container, the codec)
    formats = [(None, "matroska,webm", "h264"), ("mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264"),
               ("webm", "matroska,webm", "vp9"), ("mkv", "matroska,webm", "h264")]
    for chosen, container, codec in formats:
        options = ["--format", chosen] if chosen else []
        stream, format_, code, stderr = track_to_pipe(tools, source, *options)
        assert code == 0, (chosen, stderr)
        assert format_["format_name"] == container, (chosen, format_)
        assert (stream["codec_name"], stream["width"], stream["height"]) == (codec, 160, 120)
        assert int(stream["nb_read_frames"]) == 20, (chosen, stream)
        # The summary goes beside the messages: standard output holds the video.
        assert "frames          20" in stderr, stderr
    assert not os.path.exists(os.path.join(work, "-"))


@case
@needs_ffmpeg
def ffmpeg_decodes_the_piped_video_without_an_error(tools, work):
    source = small_video(work)
    zamcv = subprocess.Popen([*tools.launcher, tools.zamcv, "track", source, "-o", "-", "-q"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", "-", "-f", "null", "-"],
                             stdin=zamcv.stdout, capture_output=True, text=True)
    zamcv.stdout.close()
    assert zamcv.wait() == 0, zamcv.stderr.read()
    assert decoded.returncode == 0 and decoded.stderr == "", decoded.stderr


@case
@needs_ffmpeg
def pipe_closed_by_its_reader_ends_the_run_in_one_line(tools, work):
    source = small_video(work, frames=50)
    zamcv = subprocess.Popen([*tools.launcher, tools.zamcv, "track", source, "-o", "-", "-q"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    zamcv.stdout.read(100)  # a player that quits after the first bytes
    zamcv.stdout.close()
    stderr = zamcv.stderr.read().decode()
    assert zamcv.wait() == 2, stderr
    assert stderr == "zamcv: standard output: cannot be written: Broken pipe\n", stderr


# Options that cannot go together, each refused in one line naming the first.
REFUSED = [
    (["-o", "-", "--tracks", "-"], "zamcv: -o -: cannot be given with --tracks -"),
    (["-o", "-", "--json"], "zamcv: --json: cannot be given with -o -"),
    (["-o", "out.mkv", "--format", "webm"], "zamcv: --format: has no effect without -o -"),
    (["--format", "avi", "-o", "-"], "zamcv: --format: "),
    (["-o", "out.avi", "--crf", "18"], "zamcv: --crf: has no effect without an H.264 video"),
    (["-o", "-", "--format", "webm", "--crf", "18"], "zamcv: --crf: has no effect"),
    (["-o", "out.mp4", "--qscale", "5"], "zamcv: --qscale: has no effect without an MJPEG"),
    (["-o", "out.mp4", "--crf", "52"], "zamcv: --crf: "),
    (["-o", "out.avi", "--qscale", "1"], "zamcv: --qscale: "),
]


@case
def contradicting_video_options_are_refused_in_one_line(tools, work):
    source = os.path.join(work, "in.mp4")
    tools.video(source, 5, 64, 48)
    for options, said in REFUSED:
        code, stdout, stderr = tools.run("track", source, *options, cwd=work)
        assert code == 2, (options, stderr)
        assert stderr.startswith(said) and stderr.count("\n") == 1, (options, stderr)
        assert stdout == ""
        assert sorted(os.listdir(work)) == ["in.mp4"], (options, os.listdir(work))


@case
@needs_ffmpeg
def crf_and_qscale_choose_the_quality(tools, work):
    source = small_video(work, frames=10)
    # (output, the better setting, the worse one)
    for name, option, better, worse in [("out.mp4", "--crf", "10", "40"),
                                        ("out.avi", "--qscale", "2", "31")]:
        sizes = []
        for value in (better, worse):
            out = os.path.join(work, value + name)
            code, _, stderr = tools.run("track", source, "-o", out, option, value, "-q")
            assert code == 0, stderr
            sizes.append(os.path.getsize(out))
        assert sizes[0] > 2 * sizes[1], (option, sizes)
    # The defaults are those of the writer before the options: CRF 20 and -q:v 2.
    for name, option, default in [("d.mp4", "--crf", "20"), ("d.avi", "--qscale", "2")]:
        plain, chosen = os.path.join(work, "plain" + name), os.path.join(work, "chosen" + name)
        assert tools.run("track", source, "-o", plain, "-q")[0] == 0
        assert tools.run("track", source, "-o", chosen, option, default, "-q")[0] == 0
        with open(plain, "rb") as a, open(chosen, "rb") as b:
            assert len(a.read()) == len(b.read()), option


if __name__ == "__main__":
    main()
