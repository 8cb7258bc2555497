#pragma once
// The generators' command lines: `--help` prints the usage and exits 0, an unknown option is
// named and refused, and only the remaining arguments are paths (so "--help" never becomes a
// folder). `--` ends the options, for a path that starts with a dash.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace art {

// The positional arguments, between `least` and `most` of them; exits on --help or an error.
inline std::vector<std::string> commandLine(int argc, char** argv, const char* usage,
                                            std::size_t least, std::size_t most) {
    const char* program = argc > 0 ? argv[0] : "generator";
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            std::printf("%s", usage);
            std::exit(0);
        } else if (options && a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", program, a.c_str());
            std::exit(2);
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < least || args.size() > most) {
        std::fprintf(stderr, "%s: %s (see --help)\n", program,
                     args.size() < least ? "missing arguments" : "too many arguments");
        std::exit(2);
    }
    return args;
}

} // namespace art
