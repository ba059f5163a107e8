"""Files named in any language: zamcv reads images, folders, videos and (but
on Windows) frame patterns, and writes images, folders, videos and tracks files, under names
with accents, in Japanese and in Greek (outside the Windows console's code
page 1252), and its JSON names them in UTF-8 exactly as they were given."""

import json
import os

from zamcv_cli import SKIPPED, case, drifting_frames, main

# Latin with an accent, CJK, and Greek: the last two are outside code page 1252.
NAMES = ["café", "日本", "Ελληνικά"]


def tracked(tools, *args):
    code, stdout, stderr = tools.run("track", *args, "--json")
    assert code == 0, f"{args}: {stderr}"
    return json.loads(stdout)


@case
def images_folders_and_patterns_named_in_any_language_are_tracked(tools, work):
    failures = []
    for name in NAMES:
        folder = os.path.join(work, name)
        frames = drifting_frames(folder, name)
        pattern = os.path.join(folder, f"{name}_%d.pgm")
        sources = [("images", frames), ("folder", [folder]), ("pattern", [pattern])]
        # OpenCV's image-sequence reader, which checks and counts a pattern's
        # frames, opens names in the ANSI code page only.
        if tools.windows:
            sources.pop()
        for label, inputs in sources:
            code, stdout, stderr = tools.run("track", *inputs, "--json")
            if code != 0:
                failures.append(f"{name} {label}: exit {code}: {stderr}")
                continue
            summary = json.loads(stdout)
            if summary["inputs"] != inputs or summary["frames"] != len(frames):
                failures.append(f"{name} {label}: {summary['inputs']}, {summary['frames']} frames")
    assert not failures, "\n".join(failures)


@case
def videos_named_in_any_language_are_tracked(tools, work):
    for name in NAMES:
        # The helper that writes the video takes names in the ANSI code page.
        plain = os.path.join(work, "plain.avi")
        tools.video(plain, 4, 96, 72)
        video = os.path.join(work, f"{name}.avi")
        os.replace(plain, video)
        summary = tracked(tools, video)
        assert summary["inputs"] == [video] and summary["frames"] == 4, summary


@case
def outputs_and_tracks_files_named_in_any_language_are_written_under_those_names(tools, work):
    frames = drifting_frames(os.path.join(work, "in"), "frame")
    for name in NAMES:
        out = os.path.join(work, name)
        os.mkdir(out)
        cases = [(f"{name}.png", "output"), (f"{name}.avi", "output"), (name, "output"),
                 (f"{name}.csv", "tracks_file"), (f"{name}.jsonl", "tracks_file")]
        for target, field in cases:
            path = os.path.join(out, target)
            option = "-o" if field == "output" else "--tracks"
            summary = tracked(tools, *frames, option, path)
            assert summary[field] == path, (summary, path)
        listed = sorted(os.listdir(out))
        assert listed == sorted(target for target, _ in cases), listed
        written = sorted(os.listdir(os.path.join(out, name)))
        assert written == [f"frame_{i:04d}.png" for i in range(len(frames))], written
        with open(os.path.join(out, f"{name}.csv")) as rows:
            assert rows.readline() == "id,frame,time,x,y,state,fb_error,score\n"
        assert os.path.getsize(os.path.join(out, f"{name}.avi")) > 0


@case
def images_named_in_any_language_are_read_and_named_in_messages(tools, work):
    for name in NAMES:
        folder = os.path.join(work, name)
        image = drifting_frames(folder, name, count=1)[0]
        out = os.path.join(folder, f"{name}.png")
        code, stdout, stderr = tools.run("corners", image, "-o", out, "--json")
        assert code == 0, stderr
        assert json.loads(stdout)["image"] == image and os.path.getsize(out) > 0, stdout
        missing = os.path.join(folder, f"{name}-missing.png")
        code, _, stderr = tools.run("corners", missing)
        assert code == 2 and stderr == f"zamcv: {missing}: no such file or folder\n", stderr


def strings_in(value):
    """Every string in a parsed JSON value."""
    if isinstance(value, str):
        return [value]
    items = value.values() if isinstance(value, dict) else value if isinstance(value, list) else []
    return [text for item in items for text in strings_in(item)]


# Names that would drive a terminal: a title change, a screen clear and a
# colour; and a newline.
HOSTILE = ["x\x1b]0;PWNED\x07\x1b[2J\x1b[31m", "new\nline"]


@case
def names_with_control_characters_reach_standard_output_escaped_and_json_exactly(tools, work):
    if tools.windows:
        print("skipped: Windows file names hold no control characters")
        return SKIPPED
    failures = []
    for stem in HOSTILE:
        video = os.path.join(work, stem + ".avi")
        tools.video(video, 3, 64, 48)
        image = drifting_frames(work, stem, count=2)[0]
        # (command, text output, the same as JSON, the input it names)
        runs = [(["track", video], ["track", video, "--json"], video),
                (["info", video], ["info", video, "--json"], video),
                (["corners", image], ["corners", image, "--json"], image),
                (["track", video, video, "--tracks", os.path.join(work, "t{index}.csv")], None, video)]
        for text_run, json_run, named in runs:
            code, stdout, stderr = tools.run(*text_run)
            shown = stdout + stderr
            escaped = named.replace("\x1b", "\\x1b").replace("\x07", "\\x07").replace("\n", "\\n")
            quoted = f'"{escaped}"'
            if code != 0 or any(c < " " and c != "\n" for c in shown):
                failures.append(f"{text_run[0]} {stem!r}: exit {code}, a control character in {shown!r}")
            elif quoted not in stdout or any(escaped in line and quoted not in line for line in stderr.splitlines()):
                failures.append(f"{text_run[0]} {stem!r}: the name is not shown quoted: {shown!r}")
            if json_run:
                code, stdout, _ = tools.run(*json_run)
                if code != 0 or named not in strings_in(json.loads(stdout)):
                    failures.append(f"{json_run[0]} --json {stem!r}: exit {code}, {stdout!r}")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
