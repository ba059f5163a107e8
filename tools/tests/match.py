"""zamcv match: a template cut from an image is found where it was cut."""

import json
import os
import re

from zamcv_cli import SKIPPED, blocks, case, main, png_pixels, read_ppm, shifted, write_pgm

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


# The colour of the best place's outline, as (red, green, blue).
GREEN = (0, 220, 0)


def assert_box_drawn(drawn, grey, x, y, width, height):
    """The picture is the grey one with a green outline around the place, one
    pixel wide, and nothing else drawn beside it."""
    assert len(drawn) == len(grey) and len(drawn[0]) == len(grey[0]), "size"
    outline = {(x + i, y) for i in range(width)} | {(x + i, y + height - 1) for i in range(width)}
    outline |= {(x, y + j) for j in range(height)} | {(x + width - 1, y + j) for j in range(height)}
    ring = {(x + i, y - 1) for i in range(-1, width + 1)}
    ring |= {(x + i, y + height) for i in range(-1, width + 1)}
    ring |= {(x - 1, y + j) for j in range(height)} | {(x + width, y + j) for j in range(height)}
    wrong = [(px, py) for px, py in sorted(outline) if drawn[py][px] != GREEN]
    assert not wrong, f"outline not green at {wrong[:5]}"
    touched = [(px, py) for px, py in sorted(ring) if drawn[py][px] != (grey[py][px],) * 3]
    assert not touched, f"drawn outside the outline at {touched[:5]}"


@case
def finds_template_cut_from_procedural_image(tools, work):
    picture = blocks(200, 150, seed=11, block=5)
    image = os.path.join(work, "image.pgm")
    templ = os.path.join(work, "template.pgm")
    write_pgm(image, picture)
    write_pgm(templ, shifted(picture, 37, 52, 30, 20))
    expect_found_at(tools, work, image, templ, 37, 52)
    assert_box_drawn(png_pixels(tools, work, os.path.join(work, "match_TM_SQDIFF.png")),
                     picture, 37, 52, 30, 20)


@case
def top_places_are_the_pasted_copies_best_first_without_overlap(tools, work):
    picture = blocks(200, 150, seed=12, block=5)
    patch = shifted(blocks(40, 30, seed=99, block=3), 0, 0, 24, 18)
    pasted = [(10, 12), (120, 30), (60, 100)]
    for x, y in pasted:
        for row, values in enumerate(patch):
            picture[y + row][x:x + 24] = values
    image = os.path.join(work, "image.pgm")
    templ = os.path.join(work, "template.pgm")
    write_pgm(image, picture)
    write_pgm(templ, patch)
    # (method, places asked for); the most allowed is more than fit without overlap.
    cases = [(method, 6) for method in METHODS] + [("TM_CCOEFF_NORMED", 1000)]
    for method, top in cases:
        code, stdout, stderr = tools.run("match", image, templ, "--method", method, "--top",
                                         str(top), "--json")
        assert code == 0, f"{method}: {stderr}"
        result = json.loads(stdout)
        places = [(p["x"], p["y"]) for p in result["top"]]
        assert sorted(places[:3]) == sorted(pasted), f"{method}: {places}"
        assert places[0] == (result["best"]["x"], result["best"]["y"]), method
        if top == 6:
            assert len(places) == 6, f"{method}: {places}"
        else:
            # 200 x 150 holds at most 8 x 8 templates of 24 x 18 side by side.
            assert 6 < len(places) <= 64, f"{method}: {len(places)} places"
        assert all(0 <= x <= 200 - 24 and 0 <= y <= 150 - 18 for x, y in places), places
        for i, (ax, ay) in enumerate(places):
            for bx, by in places[i + 1:]:
                assert abs(ax - bx) >= 24 or abs(ay - by) >= 18, f"{method}: overlap {places}"
        scores = [p["score"] for p in result["top"]]
        ordered = sorted(scores, reverse=not method.startswith("TM_SQDIFF"))
        assert scores == ordered, f"{method}: {scores} not best first"

    # Each box carries its rank on a dark band inside its top left corner, in
    # the box's colour: green for the best, yellow for the others.
    out = os.path.join(work, "top.ppm")
    code, stdout, stderr = tools.run("match", image, templ, "--top", "3", "-o", out, "--json")
    assert code == 0, stderr
    drawn = read_ppm(out)[2]
    for rank, place in enumerate(json.loads(stdout)["top"], 1):
        x, y = place["x"] + 2, place["y"] + 2
        label = [drawn[y + dy][x + dx] for dy in range(14) for dx in range(10)]
        colour = (0, 220, 0) if rank == 1 else (255, 220, 0)
        assert drawn[y][x:x + 6] == [(0, 0, 0)] * 6 and colour in label, f"no label {rank}"


@case
def finds_template_cut_from_real_photograph(tools, work):
    photo = tools.data_file("box_in_scene.png")
    if not photo:
        return SKIPPED
    templ = os.path.join(work, "template.png")
    tools.run_helper(tools.crop_image, photo, "211", "143", "64", "48", templ)
    expect_found_at(tools, work, photo, templ, 211, 143)


if __name__ == "__main__":
    main()
