"""zamcv --help and COMMAND --help: exit 0 and explain every option."""

from zamcv_cli import case, main

OPTIONS = {
    (): ["track", "corners", "match", "--version", "help COMMAND", "--"],
    ("track",): ["INPUT", "-o", "--max-corners", "--quality", "--min-distance", "--window",
                 "--refine", "--fps", "--json", "--quiet", "--sequential", "%04d", "--tracks",
                 "--fb-check", "--trail"],
    ("corners",): ["IMAGE", "-o", "--max-corners", "--quality", "--min-distance", "--refine",
                   "--json", "--csv", "--quiet"],
    ("match",): ["IMAGE", "TEMPLATE", "-o", "--method", "--quiet", "TM_SQDIFF", "TM_SQDIFF_NORMED",
                 "TM_CCORR", "TM_CCORR_NORMED", "TM_CCOEFF", "TM_CCOEFF_NORMED", "--top",
                 "--json"],
}


@case
def every_command_explains_every_option(tools, work):
    failures = []
    for command, words in OPTIONS.items():
        code, stdout, stderr = tools.run(*command, "--help")
        if code != 0 or stderr:
            failures.append(f"{command}: exit {code}, stderr {stderr!r}")
        failures += [f"{command}: no {word}" for word in words if word not in stdout]
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
