// skinpack: packs the skin's sources (assets-src/skin: one XML file per area and the pictures they
// name) into the one library file the game loads (assets/baseui.skin).
#include "engine/skin/SkinPacker.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Prints the help text and returns the given status, for main to pass on as its exit status.
int usage(std::FILE* out, int status) {
    std::fprintf(out, "Usage: skinpack SOURCE_DIR OUTPUT.skin [--name NAME] [--check]\n"
                      "Packs every *.xml of SOURCE_DIR (and the files their bitmaps and sounds\n"
                      "name) into one skin library.\n"
                      "  --name NAME   the library's name (default: baseui)\n"
                      "  --check       write nothing; fail when OUTPUT.skin differs from the\n"
                      "                sources\n"
                      "  --help        this text\n");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string name = "baseui";
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help")
            return usage(stdout, 0);
        if (a == "--check") {
            check = true;
        } else if (a == "--name") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "skinpack: --name needs a value\n");
                return usage(stderr, 2);
            }
            // Stepping i here keeps the name from being read as one of the two files.
            name = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "skinpack: unknown option %s\n", a.c_str());
            return usage(stderr, 2);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        return usage(stderr, 2);
    auto packed = engine::skin::packSkin(files[0], name);
    for (auto& p : packed.problems)
        std::fprintf(stderr, "skinpack: %s\n", p.c_str());
    // Any problem ends the run before the output is opened, so a failed pack cannot empty or half
    // replace a good library. This holds for --check too.
    if (!packed.problems.empty()) {
        std::fprintf(stderr, "skinpack: %zu problems; %s is left as it was\n",
                     packed.problems.size(), files[1].c_str());
        return 1;
    }
    if (check) {
        std::ifstream in(files[1], std::ios::binary);
        // Reads the whole file as it stands. The extra parentheses keep the line from being parsed
        // as a function declaration. A file that cannot be opened gives an empty string, which
        // then differs from any packed text that is not empty.
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old != packed.text) {
            std::fprintf(stderr, "skinpack: %s is older than its sources; rebuild skin_pack\n",
                         files[1].c_str());
            return 1;
        }
        std::printf("skinpack: %s is up to date (%d symbols)\n", files[1].c_str(), packed.symbols);
        return 0;
    }
    // Binary mode keeps line ends untouched, so that a later --check can compare byte for byte.
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out << packed.text;
    // Flushing brings write errors to light before success is reported; a failed open shows up
    // here as well, since the stream stays in its failed state.
    if (!out.flush()) {
        std::fprintf(stderr, "skinpack: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("skinpack: %d symbols -> %s\n", packed.symbols, files[1].c_str());
    return 0;
}
