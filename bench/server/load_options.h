#pragma once
// Options of varnok-server-bench.
#include <string>
#include <vector>

namespace bench {

struct LoadOptions {
    std::string url;   // a running server's base (http://HOST:PORT/); empty: one in-process
    std::string chat;  // a running chat relay (HOST:PORT); empty: the in-process one
    std::string serve; // HOST:PORT: only run a server for another load process
    std::string scenario = "play";
    int clients = 8;
    int logins = 0;
    double seconds = 5;
    double thinkMs = 0; // play: mean pause between two calls of a player; 0: none (closed loop)
    bool interactiveHash = true;
    int threads = 2;
    int serverPid = 0;
    bool help = false;
};

// Any order; --help anywhere wins. Throws std::invalid_argument with a plain message.
LoadOptions parseLoadOptions(const std::vector<std::string>& args);
const char* loadUsage();

} // namespace bench
