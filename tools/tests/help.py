"""zamcv --help and COMMAND --help: exit 0, print help only, for every
command of the table, which the README's synopsis gives as the help's usage
lines. That each option is explained is checked against the option table by
the unit tests."""

import os
import re
import subprocess

from zamcv_cli import SKIPPED, case, main


@case
def every_command_explains_itself(tools, work):
    code, general, stderr = tools.run("--help")
    assert code == 0 and not stderr, (code, stderr)
    commands = tools.commands()
    assert commands, general
    for word in ("--version", "help COMMAND", "--name=value", "--", "130"):
        assert word in general, word
    for command in commands:
        code, stdout, stderr = tools.run(command, "--help")
        assert code == 0 and not stderr, f"{command}: exit {code}, stderr {stderr!r}"
        assert stdout.startswith(f"usage: zamcv {command} "), stdout


@case
def readme_synopsis_is_every_commands_usage(tools, work):
    with open(tools.readme) as readme:
        text = readme.read()
    synopsis = text.split("```sh\nzamcv track ")[1].split("```")[0]
    expected = "\n".join(line for command in tools.commands() for line in tools.usage(command))
    assert "zamcv track " + synopsis == expected + "\n", ("zamcv track " + synopsis, expected)


def flowed(text):
    """Text with its line breaks and runs of spaces as single spaces."""
    return " ".join(text.split())


@case
def readme_lists_the_containers_the_writer_makes(tools, work):
    code, stdout, _ = tools.run("track", "--help")
    assert code == 0
    help_text = flowed(stdout)
    listed = help_text.split("a video file ending in ")[1].split(", or a folder")[0]
    assert ".webm (VP9" in listed and ".avi (MJPEG" in listed, listed
    with open(tools.readme) as readme:
        assert "ending in " + listed in flowed(readme.read()), listed


@case
def man_page_examples_show_a_video_a_folder_a_pipe_a_stream_and_a_range(tools, work):
    page = os.path.join(os.path.dirname(tools.zamcv), "zamcv.1")
    if tools.windows or not os.path.exists(page):
        print("skipped: no manual page in this build")
        return SKIPPED
    shown = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                           env={**os.environ, "MANWIDTH": "200", "MAN_KEEP_FORMATTING": ""})
    assert shown.returncode == 0, shown.stderr
    examples = re.sub(r".\x08", "", shown.stdout).split("EXAMPLES\n")[1].split("SEE ALSO")[0]
    lines = [line.strip() for line in examples.splitlines() if line.strip().startswith("zamcv ")]
    wanted = {"a video": r"track in\.mp4 -o out\.mp4", "a folder": r"track frames/ ",
              "a pipe": r"-o - \| ffplay -", "a stream": r"track rtsp://",
              "a range": r"--start \S+ --duration"}
    for what, pattern in wanted.items():
        assert any(re.search(pattern, line) for line in lines), (what, lines)


if __name__ == "__main__":
    main()
