// zamcv_manpage: prints one part of zamcv's manual page, made from the tool's
// option and command tables, for cmake/ZamManPage.cmake to fill the template.
// usage: zamcv_manpage synopsis|commands|options|exit-status
#include "cli/ManPage.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::optional<std::string> part = argc == 2 ? zamcv::manPagePart(argv[1]) : std::nullopt;
    if (!part) {
        std::cerr << "usage: zamcv_manpage synopsis|commands|options|exit-status\n";
        return 2;
    }
    std::cout << *part;
    return 0;
}
