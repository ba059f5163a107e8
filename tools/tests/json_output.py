"""zamcv's JSON outputs: each parses, carries every field the README documents
for it (and no other), with the documented type, and stays valid JSON for a
picture without corners and for file names that are not UTF-8."""

import json
import os
import re

from zamcv_cli import SKIPPED, blocks, case, main, shifted, write_pgm

TYPES = {
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "number or null": lambda v: v is None or TYPES["number"](v),
    "integer or null": lambda v: v is None or TYPES["integer"](v),
    "string": lambda v: isinstance(v, str),
    "boolean": lambda v: isinstance(v, bool),
    "object": lambda v: isinstance(v, dict),
    "object or null": lambda v: v is None or isinstance(v, dict),
    "array of strings": lambda v: isinstance(v, list) and all(isinstance(e, str) for e in v),
    "array of integers": lambda v: isinstance(v, list) and all(isinstance(e, int) for e in v),
    "array of objects": lambda v: isinstance(v, list) and all(isinstance(e, dict) for e in v),
}


def documented_fields(readme, command):
    """{field path: (type, always)} from the README's table for the command."""
    with open(readme) as text:
        sections = re.split(r"^#### ", text.read(), flags=re.M)
    section = next(s for s in sections if s.startswith(f"`zamcv {command} --json`"))
    fields = {}
    for name, kind, present in re.findall(r"^\| `([\w.\[\]]+)` \| ([\w ]+) \|[^|]*\| ([^|]*)\|",
                                          section, flags=re.M):
        fields[name] = (kind.strip(), present.strip().startswith("always"))
    assert fields, f"no fields documented for {command}"
    return fields


def values_at(document, path):
    """The values a dotted path ("a.b", "list[].x") names in a document."""
    values = [document]
    for part in path.split("."):
        many = part.endswith("[]")
        key = part[:-2] if many else part
        values = [v[key] for v in values if isinstance(v, dict) and key in v]
        if many:
            values = [e for v in values for e in v]
    return values


def problems(document, fields, all_present):
    """What is wrong with a document against its documented fields."""
    yield from (f"{key}: not documented" for key in document if key not in fields)
    for path, (kind, always) in fields.items():
        parent = path.rsplit(".", 1)[0] if "." in path else None
        values = values_at(document, path)
        expected = all_present or (always and (parent is None or values_at(document, parent)))
        if expected and not values:
            yield f"{path}: missing"
        yield from (f"{path}: {v!r} is not {kind}" for v in values if not TYPES[kind](v))
    if document.get("version") != 1:
        yield f"version is {document.get('version')!r}, not 1"


def run_json(tools, *args):
    code, stdout, stderr = tools.run(*args)
    assert code == 0, f"{args}: {stderr}"
    assert stdout.count("\n") == 1, f"{args}: not one line: {stdout!r}"
    return json.loads(stdout)


def make_inputs(work, folder_name="frames", image_name="image.pgm"):
    scene = blocks(200, 160, seed=6, block=5)
    folder = os.path.join(work, folder_name)
    os.mkdir(folder)
    for i in range(3):
        write_pgm(os.path.join(folder, f"f{i}.pgm"), shifted(scene, i, i, 160, 120))
    image = os.path.join(work, image_name)
    write_pgm(image, shifted(scene, 0, 0, 160, 120))
    templ = os.path.join(work, "t_" + image_name)
    write_pgm(templ, shifted(scene, 30, 40, 24, 18))
    return folder, image, templ


@case
def every_json_output_carries_its_documented_fields(tools, work):
    folder, image, templ = make_inputs(work)
    out = lambda name: os.path.join(work, name)
    clip = out("clip.avi")
    tools.video(clip, 4, 64, 48)
    # (command, arguments, whether every documented field must be present)
    cases = [
        ("track", ["track", "--json", "-o", out("a.png"), "--tracks", out("a.csv"),
                   "--fb-check", "1", "--max-corners", "40"], True),
        ("track", ["track", folder, "--json"], False),
        ("corners", ["corners", image, "--json", "--refine", "--quality", "0.05",
                     "--min-distance", "4", "--max-corners", "30"], True),
        ("corners", ["corners", image, "--json"], False),
        ("match", ["match", image, templ, "--json", "--top", "3"], True),
        ("match", ["match", image, templ, "--json", "--method", "TM_SQDIFF"], False),
        ("info", ["info", "--json", clip], True),
    ]
    failures = []
    for command, args, all_present in cases:
        document = run_json(tools, *args)
        fields = documented_fields(tools.readme, command)
        failures += [f"{' '.join(args[:2])}: {p}" for p in problems(document, fields, all_present)]
    assert not failures, "\n".join(failures)


@case
def json_values_match_the_run(tools, work):
    folder, image, templ = make_inputs(work)
    track = run_json(tools, "track", folder, "--json")
    assert track["inputs"] == [folder] and track["frames"] == 3, track
    assert len(track["tracked_per_frame"]) == len(track["lost_per_frame"]) == 2, track
    assert track["detection_frames"][0] == 0 and track["detections"] == len(track["detection_frames"])
    assert track["frames_per_second"] > 0 and track["seconds"] > 0, track

    corners = run_json(tools, "corners", image, "--json", "--max-corners", "25")
    code, csv_text, _ = tools.run("corners", image, "--csv", "--max-corners", "25")
    rows = [tuple(map(float, line.split(","))) for line in csv_text.splitlines()[1:]]
    assert csv_text.startswith("x,y\n") and code == 0
    assert rows == [(c["x"], c["y"]) for c in corners["corners"]] and len(rows) == corners["count"]

    match = run_json(tools, "match", image, templ, "--json", "--top", "2")
    assert (match["best"]["x"], match["best"]["y"]) == (30, 40), match
    assert match["top"][0] == match["best"] and len(match["top"]) == 2, match
    assert (match["template_width"], match["template_height"]) == (24, 18), match


@case
def a_picture_without_corners_gives_empty_valid_outputs(tools, work):
    flat = os.path.join(work, "flat.pgm")
    write_pgm(flat, [[128] * 64 for _ in range(48)])
    tracks = os.path.join(work, "tracks.csv")
    corners = run_json(tools, "corners", flat, "--json")
    track = run_json(tools, "track", flat, flat, "--json", "--tracks", tracks, "--fb-check", "1")
    failures = [f"{command}: {p}" for command, document in (("corners", corners), ("track", track))
                for p in problems(document, documented_fields(tools.readme, command), False)]
    assert not failures, "\n".join(failures)
    assert corners["count"] == 0 and corners["corners"] == [], corners
    assert track["first_corners"] == track["survivors"] == 0, track
    assert track["tracked_per_frame"] == track["lost_per_frame"] == [0], track
    with open(tracks) as rows:
        assert rows.read() == "id,frame,time,x,y,state,fb_error,score\n"
    code, csv_text, stderr = tools.run("corners", flat, "--csv")
    assert (code, csv_text) == (0, "x,y\n"), (code, csv_text, stderr)


@case
def names_that_are_not_utf8_give_valid_json(tools, work):
    if tools.windows:
        print("skipped: Windows file names are UTF-16, so bytes that are not UTF-8 cannot name one")
        return SKIPPED
    folder_bytes = b"fr\xffames"
    image_bytes = b"im\xe9ge \xc3(.pgm"  # a Latin-1 byte and a broken two-byte sequence
    folder, image, templ = make_inputs(work, os.fsdecode(folder_bytes), os.fsdecode(image_bytes))
    tracks = os.path.join(work, os.fsdecode(b"t\x80.csv"))
    documents = [
        (run_json(tools, "track", folder, "--json", "--tracks", tracks), ["inputs", "tracks_file"]),
        (run_json(tools, "corners", image, "--json"), ["image"]),
        (run_json(tools, "match", image, templ, "--json"), ["image", "template"]),
    ]
    given = {"inputs": [folder], "tracks_file": tracks, "image": image, "template": templ}
    for document, names in documents:
        for name in names:
            assert document[name] == given[name], (name, document[name], given[name])
    assert os.fsencode(documents[0][0]["inputs"][0]).endswith(folder_bytes)
    assert os.path.exists(tracks)

    # Each name comes back as Python's surrogateescape decoding of its bytes.
    names = [b"latin1-\xe9", b"lead-only-\xc3(", b"overlong-\xc0\x80", b"surrogate-\xed\xa0\x80",
             b"too-high-\xf4\x90\x80\x80", b"truncated-\xe2\x82", b"valid-\xf0\x9f\x98\x80-\xc3\xa9",
             b"control-\x01\x1f\x7f", b'quote-"-\\-\t']
    failures = []
    for name in names:
        path = os.path.join(work, os.fsdecode(name + b".pgm"))
        os.link(image, path)
        document = run_json(tools, "corners", path, "--json")
        if os.fsencode(document["image"]) != os.fsencode(path):
            failures.append(f"{name!r}: came back as {os.fsencode(document['image'])!r}")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
