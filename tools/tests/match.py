"""zamcv match: a template cut from an image is found where it was cut."""

import os
import re

from zamcv_cli import SKIPPED, blocks, main, png_size, shifted, write_pgm

# TM_CCORR is left out: unnormalised, it favours bright places over the template.
METHODS = ("TM_SQDIFF", "TM_SQDIFF_NORMED", "TM_CCORR_NORMED", "TM_CCOEFF", "TM_CCOEFF_NORMED")


def expect_found_at(tools, work, image, templ, x, y):
    for method in METHODS:
        out = os.path.join(work, f"match_{method}.png")
        code, stdout, stderr = tools.run("match", image, templ, "--method", method, "-o", out)
        assert code == 0, f"{method}: {stderr}"
        found = re.search(r"best match at x=(\d+) y=(\d+)", stdout)
        assert found and (int(found[1]), int(found[2])) == (x, y), f"{method}: {stdout}"
        assert os.path.exists(out), method


def finds_template_cut_from_procedural_image(tools, work):
    picture = blocks(200, 150, seed=11, block=5)
    image = os.path.join(work, "image.pgm")
    templ = os.path.join(work, "template.pgm")
    write_pgm(image, picture)
    write_pgm(templ, shifted(picture, 37, 52, 30, 20))
    expect_found_at(tools, work, image, templ, 37, 52)
    assert png_size(os.path.join(work, "match_TM_SQDIFF.png")) == (200, 150)


def finds_template_cut_from_real_photograph(tools, work):
    photo = tools.data_file("box_in_scene.png")
    if not photo:
        return SKIPPED
    templ = os.path.join(work, "template.png")
    tools.run_helper(tools.crop_image, photo, "211", "143", "64", "48", templ)
    expect_found_at(tools, work, photo, templ, 211, 143)


if __name__ == "__main__":
    main({case.__name__: case for case in (
        finds_template_cut_from_procedural_image,
        finds_template_cut_from_real_photograph)})
