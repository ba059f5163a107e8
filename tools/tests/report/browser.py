"""The report page of a synthetic run, opened in headless Chromium: it loads
with no error and fetches nothing, every chart has one value per frame, and
its screenshot is not blank. Exits 77 (skipped) where Chromium or ImageMagick
is missing."""

import argparse
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
FRAMES = 120


class Page(html.parser.HTMLParser):
    """The root element's attributes, the charts and the images of a DOM."""

    def __init__(self, text):
        super().__init__()
        self.root, self.charts, self.images = {}, {}, []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.root = attrs
        elif tag == "svg" and "chart" in attrs.get("class", "").split():
            self.charts[attrs["id"]] = attrs
        elif tag == "img":
            self.images.append(attrs)


def chromium(folder, *args):
    """Runs headless Chromium with a profile of its own; returns its stdout."""
    profile = tempfile.mkdtemp(dir=folder)
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, *args]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    done = subprocess.run(command, capture_output=True, text=True, timeout=120, check=True)
    return done.stdout


def check_html_names_only_data_urls(text):
    assert "://" not in text, "the page names a URL"
    sources = re.findall(r"""\b(?:src|href)\s*=\s*["']?([^"'\s>]*)""", text, re.I)
    sources += re.findall(r"url\(\s*['\"]?([^'\")]*)", text, re.I)
    assert sources, "no key frames in the page"
    for source in sources:
        assert source.startswith("data:"), "not a data: URL: " + source[:60]


def check_loaded_with_every_chart(dom):
    page = Page(dom)
    assert page.root.get("data-status") == "loaded", "page did not load: %s" % page.root
    assert "data-errors" not in page.root, "errors: " + page.root["data-errors"]
    expected = {"points", "survival", "lengths", "fb-error", "true-error", "time"}
    assert set(page.charts) == expected, sorted(page.charts)
    for name, chart in page.charts.items():
        if chart["data-x"] in ("frame", "length"):
            assert int(chart["data-points"]) == FRAMES, (name, chart["data-points"])
    assert len(page.images) == 2 and all(i["src"].startswith("data:image/jpeg") for i in page.images)


def check_screenshot_not_blank(png):
    colours = subprocess.run(["identify", "-format", "%k", png], capture_output=True,
                             text=True, check=True).stdout
    assert int(colours) > 100, "screenshot has %s colours" % colours


def check_fetch_is_blocked_and_recorded(folder, text):
    """The same page with an image from the network: the policy blocks it and
    the page records that, so a clean DOM above means nothing was fetched."""
    probe = os.path.join(folder, "probe.html")
    with open(probe, "w", encoding="utf-8") as out:
        out.write(text.replace("<body>", '<body><img src="http://127.0.0.1:9/x.png">', 1))
    root = Page(chromium(folder, "--dump-dom", "file://" + probe)).root
    assert "blocked http://127.0.0.1:9/x.png" in root.get("data-errors", ""), root


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--write-report", required=True)
    parser.add_argument("--launcher", default="")
    args = parser.parse_args()
    for program in ("chromium", "identify"):
        if not shutil.which(program):
            print("skipped: %s is not installed" % program)
            return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        launcher = [args.launcher] if args.launcher else []
        subprocess.run([*launcher, args.write_report, "report.html", str(FRAMES)], cwd=folder,
                       check=True)
        report = os.path.join(folder, "report.html")
        with open(report, encoding="utf-8") as page:
            text = page.read()
        check_html_names_only_data_urls(text)
        check_loaded_with_every_chart(chromium(folder, "--dump-dom", "file://" + report))
        png = os.path.join(folder, "report.png")
        chromium(folder, "--screenshot=" + png, "--window-size=900,2400", "file://" + report)
        check_screenshot_not_blank(png)
        check_fetch_is_blocked_and_recorded(folder, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
