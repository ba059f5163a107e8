"""The tool's layers as the README's map gives them ("Inside zamcv"): each
folder's library and the layers it links, against the CMake files that build
them, and each linking only layers above it in the map, so that layers look
only down."""

import os
import re

from zamcv_cli import case, main


def readme_map(readme):
    """(folder, library, [layers linked]) in the map's order, bottom first."""
    with open(readme) as file:
        text = file.read()
    section = text.split("### Inside zamcv")[1].split("\n### ")[0]
    entries = []
    for item in re.findall(r"^- `([a-z]+)/` \(`(zamcv_[a-z]+)`, ([^)]*?)\):", section, re.M):
        folder, library, links = item
        linked = re.findall(r"`([a-z]+)`", links.split("links", 1)[1]) if "links" in links else []
        entries.append((folder, library, linked))
    return entries


def cmake_links(source, folder, library):
    """The tool's layers that `library`, built in tools/zamcv/FOLDER, links."""
    with open(os.path.join(source, "tools", "zamcv", folder, "CMakeLists.txt")) as file:
        text = file.read()
    assert re.search(rf"add_library\({library}\b", text), (folder, library)
    linked = set()
    for args in re.findall(rf"target_link_libraries\({library}\s([^)]*)\)", text):
        linked.update(re.findall(r"\bzamcv_([a-z]+)\b", args))
    return linked


@case
def readme_map_is_the_libraries_and_what_they_link(tools, work):
    source = os.path.dirname(os.path.abspath(tools.readme))
    entries = readme_map(tools.readme)
    folders = sorted(name for name in os.listdir(os.path.join(source, "tools", "zamcv"))
                     if os.path.isfile(os.path.join(source, "tools", "zamcv", name,
                                                    "CMakeLists.txt")))
    assert sorted(folder for folder, _, _ in entries) == folders, (entries, folders)
    below = set()
    for folder, library, linked in entries:
        assert library == "zamcv_" + folder, (folder, library)
        assert cmake_links(source, folder, library) == set(linked), (folder, linked)
        assert set(linked) <= below, f"{folder} links a layer above it: {set(linked) - below}"
        below.add(folder)


if __name__ == "__main__":
    main()
