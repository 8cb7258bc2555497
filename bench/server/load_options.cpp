/*
 * Turns the command line into a LoadOptions, starting from the defaults of the struct and
 * overwriting a field for each name and value pair. Names, missing values, number ranges and fixed
 * choices are checked here and reported by an exception; the HOST:PORT texts are stored as given
 * and split later by the caller. A repeated option keeps its last value.
 */
#include "load_options.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// Reads the whole text as a number within min and max, both included. stod stops at the first
// character it cannot use, so `used` is compared with the length: "5s" gives 5 with used 1 of 2
// and is refused.
double number(const std::string& option, const std::string& v, double min, double max) {
    size_t used = 0;
    double d = 0;
    try {
        d = std::stod(v, &used);
    } catch (const std::exception&) {
        // Text without digits and numbers too big for a double both end here; used 0 then fails
        // the length test below, so they get the same message. An empty text has length 0 as well,
        // which is why it is tested separately.
        used = 0;
    }
    if (used != v.size() || v.empty() || d < min || d > max)
        throw std::invalid_argument(option + " wants a number from " + std::to_string(min) +
                                    " to " + std::to_string(max) + ", not \"" + v + "\"");
    return d;
}

} // namespace

LoadOptions parseLoadOptions(const std::vector<std::string>& args) {
    LoadOptions o;
    // Searched before anything else is checked, so help is given even next to an unknown option or
    // a missing value.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        o.help = true;
        return o;
    }
    static const char* const known[] = {"--url",     "--chat",       "--serve",   "--scenario",
                                        "--clients", "--logins",     "--seconds", "--hash-cost",
                                        "--threads", "--server-pid", "--think"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The name is checked before its value, so a mistyped last option is reported as unknown
        // and not as lacking a value.
        if (std::find(std::begin(known), std::end(known), a) == std::end(known))
            throw std::invalid_argument("unknown option " + a + " (see --help)");
        // A following text that starts with "--" counts as the next option, not as a value. A
        // single dash passes, so "--clients -5" reaches the range check.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            throw std::invalid_argument("option " + a + " needs a value");
        // Moves past the value, so the loop's own ++i lands on the next option name.
        const std::string& v = args[++i];
        if (a == "--url") {
            // main() cuts off exactly these seven characters to get at the host, so the prefix has
            // to be checked here.
            if (v.rfind("http://", 0) != 0)
                throw std::invalid_argument("--url wants http://HOST:PORT/");
            o.url = v;
        } else if (a == "--chat") {
            o.chat = v;
        } else if (a == "--serve") {
            o.serve = v;
        } else if (a == "--scenario") {
            if (v != "play" && v != "hostile" && v != "chunked" && v != "chat")
                throw std::invalid_argument("--scenario wants play, hostile, chunked or chat");
            o.scenario = v;
        } else if (a == "--clients") {
            // The range is checked on the double before the cast, so the result fits an int. A
            // fraction is cut off: 8.9 becomes 8.
            o.clients = static_cast<int>(number(a, v, 1, 5000));
        } else if (a == "--logins") {
            o.logins = static_cast<int>(number(a, v, 0, 5000));
        } else if (a == "--seconds") {
            o.seconds = number(a, v, 0.2, 3600);
        } else if (a == "--think") {
            o.thinkMs = number(a, v, 0, 60000);
        } else if (a == "--hash-cost") {
            if (v != "interactive" && v != "test")
                throw std::invalid_argument("--hash-cost wants interactive or test");
            o.interactiveHash = v == "interactive";
        } else if (a == "--threads") {
            o.threads = static_cast<int>(number(a, v, 1, 64));
        } else {
            // What remains is --server-pid, because the table has turned away unknown names. An
            // option added to the table needs its own branch above, or its value would be stored
            // as the process id.
            o.serverPid = static_cast<int>(number(a, v, 1, 1 << 30));
        }
    }
    return o;
}

const char* loadUsage() {
    return R"(varnok-server-bench: load and fault trials of varnok-server

Usage: varnok-server-bench [options]   (options in any order)

  --scenario NAME     play (default): players repeat map/get and a fight; with --logins,
                      that many more players log in at once 1 s into the run
                      hostile: 50 slow-header and 50 idle connections are held while one
                      player repeats map/get
                      chunked: a chunked body of 300 MB is sent; the server's memory is watched
                      chat: --clients chat connections (10 % never read), 20 of them talking;
                      every reader must get every line
  --clients N         players or chat connections (default 8)
  --logins N          play: players that log in at once during the run (default 0)
  --seconds S         length of the run (default 5)
  --think MS          play: a player pauses 0.5 to 1.5 times MS between two calls, as the
                      game's players and varnok-bot (500) do; 0 (default): no pause, every
                      player calls again at once (a closed-loop stress of the server)
  --url URL           the game API of a running server, http://HOST:PORT/ (default: start one
                      in this process, with cool-downs and respawn 0)
  --chat HOST:PORT    the chat relay of a running server (default: the in-process one)
  --server-pid PID    the server process to watch: its memory (chunked) and its CPU (play)
                      (default: this process)
  --serve HOST:PORT   only run a server (cool-downs and respawn 0; chat on PORT+1, no
                      per-address caps) until SIGINT or SIGTERM, for a load process started
                      apart, so that each can be pinned to its own cores with taskset
  --hash-cost COST    server started here: interactive (default) or test
  --threads N         server started here: HTTP event threads (default 2)
  --help              this text

Each run prints, per endpoint, requests, requests/s, p50/p90/p99/max latency, and the replies
refused as the game refuses in play, failed (HTTP error, unreadable, or an s <= 0 the client
did not expect) and timed out (15 s); the exit code is 1 when anything failed or timed out.
With --serve, VARNOK_BENCH_HASH_THREADS and VARNOK_BENCH_HASH_NICE set the hashing pool.
)";
}

} // namespace bench
