// zamcv_manpage: prints one section of zamcv's manual page, made from the tool's
// option and command tables, for cmake/ZamManPage.cmake to fill the template.
// usage: zamcv_manpage synopsis|commands|options|exit-status
#include "cli/ManPage.h"
#include "commands/Commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::optional<std::string> section =
        argc == 2 ? zamcv::manPageSection(argv[1], zamcv::commandTable()) : std::nullopt;
    if (!section) {
        std::cerr << "usage: zamcv_manpage synopsis|commands|options|exit-status\n";
        return 2;
    }
    std::cout << *section;
    return 0;
}
