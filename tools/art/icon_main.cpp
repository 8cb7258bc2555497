// Paints the game's icon (the window icon's shield and sword) at one size, for the icon theme
// folders of an installed game.
// Usage: varnok-art-icon SIZE OUT.png
#include "cli.h"
#include "skinart.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    auto args =
        art::commandLine(argc, argv,
                         "Usage: varnok-art-icon SIZE OUT.png\n"
                         "Paints the game's icon, SIZE x SIZE pixels (16 to 1024), as PNG.\n\n"
                         "  --help  this text\n",
                         2, 2);
    char* end = nullptr;
    const long size = std::strtol(args[0].c_str(), &end, 10);
    if (*end || size < 16 || size > 1024) {
        std::fprintf(stderr, "varnok-art-icon: SIZE must be a number from 16 to 1024\n");
        return 2;
    }
    art::writePng(art::appIcon(static_cast<int>(size)), args[1]);
    return 0;
}
