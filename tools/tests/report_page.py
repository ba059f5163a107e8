"""zamcv track --report: the page of a real run opened in headless Chromium
loads with no error and fetches nothing, every chart has one value per frame,
it shows the first, last and most-lost frames, and its screenshot is not
blank; the page is staged like every output. The browser case is skipped
where Chromium or ImageMagick is missing."""

import os
import shutil
import sys

from zamcv_cli import SKIPPED, case, main

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "report"))
import browser  # noqa: E402


def run_with_report(tools, work, *options):
    path = os.path.join(work, "run.html")
    code, _, stderr = tools.run("track", "--report", path, "-q", *options)
    assert code == 0, stderr
    with open(path, encoding="utf-8") as page:
        return path, page.read()


@case
def report_of_a_run_loads_in_chromium_with_a_value_per_frame_in_every_chart(tools, work):
    for program in ("chromium", "identify"):
        if not shutil.which(program):
            print("skipped: %s is not installed" % program)
            return SKIPPED
    # On the built-in scene the true error is known; a strict check loses a
    # few points (aligned points come back to within a few hundredths of a
    # pixel), so that a frame with the most lost is shown.
    path, text = run_with_report(tools, work, "--fb-check", "0.01")
    browser.check_html_names_only_data_urls(text)
    page = browser.Page(browser.chromium(work, "--dump-dom", "file://" + path))
    assert page.root.get("data-status") == "loaded", page.root
    assert "data-errors" not in page.root, page.root["data-errors"]
    assert set(page.charts) == {"points", "survival", "lengths", "fb-error", "true-error", "score",
                                "time"}
    for name, chart in page.charts.items():
        if chart["data-x"] in ("frame", "length"):
            assert int(chart["data-points"]) == 30, (name, chart["data-points"])
    assert len(page.images) == 3, page.images
    png = os.path.join(work, "run.png")
    browser.chromium(work, "--screenshot=" + png, "--window-size=900,2400", "file://" + path)
    browser.check_screenshot_not_blank(png)


@case
def report_is_refused_before_any_work_and_left_whole_by_a_failed_run(tools, work):
    cases = [
        (["--report", os.path.join(work, "run.htm")], "the report must end in .html"),
        (["--report", os.path.join(work, "missing", "run.html")], ""),
        (["--report", work + os.sep + "x.html", os.path.join(work, "absent.png")], ""),
    ]
    for options, message in cases:
        code, stdout, stderr = tools.run("track", *options)
        assert code == 2 and message in stderr and len(stderr.splitlines()) == 1, (options, stderr)
        assert os.listdir(work) == [], (options, os.listdir(work))


if __name__ == "__main__":
    main()
