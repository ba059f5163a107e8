"""zamcv --help and COMMAND --help: exit 0, print help only, and name every
command. That each option is explained is checked against the option table
by the unit tests."""

import re

from zamcv_cli import case, main


@case
def every_command_explains_itself(tools, work):
    code, general, stderr = tools.run("--help")
    assert code == 0 and not stderr, (code, stderr)
    commands = re.findall(r"^  ([a-z]+)  ", general.split("commands:\n")[1].split("\n\n")[0],
                          re.M)
    assert commands == ["track", "corners", "match", "info"], commands
    for word in ("--version", "help COMMAND", "--name=value", "--", "130"):
        assert word in general, word
    for command in commands:
        code, stdout, stderr = tools.run(command, "--help")
        assert code == 0 and not stderr, f"{command}: exit {code}, stderr {stderr!r}"
        assert stdout.startswith(f"usage: zamcv {command} "), stdout


if __name__ == "__main__":
    main()
