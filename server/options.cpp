/*
 * Reads the server's command line into Options and builds the help text. parseOptions starts from
 * the built-in defaults and the data folders found for the program, looks for a help request, then
 * takes the arguments in pairs of option and value. Checks that depend on more than one option
 * wait until the pairs are done, because options may come in any order. The help text takes its
 * numbers from the same limits that serve as defaults in Options, so the two agree.
 */
#include "options.h"

#include "chat/chat_bus.h"
#include "net/client_address.h"
#include "storage/storage.h"
#include "storage/world_copy.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#ifndef VARNOK_SOURCE_DIR
// Without a definition from the build, the fallback folders are relative to the working directory.
#define VARNOK_SOURCE_DIR "."
#endif

namespace server {

std::optional<Endpoint> parseEndpoint(const std::string& text) {
    // The last colon separates the port, so an IPv6 host keeps its own colons: "[::1]:8080" splits
    // into "[::1]" and "8080".
    size_t colon = text.rfind(':');
    // Refuses a missing colon, an empty host (":80") and an empty port ("localhost:").
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return std::nullopt;
    std::string host = text.substr(0, colon);
    std::string port = text.substr(colon + 1);
    // The brackets only delimit an IPv6 address, so "[::1]" is stored as "::1". "[]" becomes empty
    // here and is refused below.
    if (host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // At most five digits reach std::stoi, so it can neither overflow nor meet a sign: "99999"
    // converts and then fails the range check, while "-1" stops here.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int p = std::stoi(port);
    if (p > 65535 || host.empty())
        return std::nullopt;
    return Endpoint{host, p};
}

DataFolders defaultDataFolders(const std::filesystem::path& program) {
    // Installed: <prefix>/sbin/varnok-server beside <prefix>/share/varnok-server/{pics,client}.
    std::error_code ec;
    // Going up twice drops the program name and its folder: /usr/sbin/varnok-server gives
    // /usr/share/varnok-server.
    const std::filesystem::path dir =
        program.parent_path().parent_path() / "share" / "varnok-server";
    // Both the pictures and the client's config.xml must be there; a partial installation falls
    // through to the source tree. With the error code passed in, a path that cannot be examined
    // counts as absent instead of throwing.
    if (std::filesystem::is_directory(dir / "pics", ec) &&
        std::filesystem::is_regular_file(dir / "client" / "config.xml", ec))
        return {dir / "pics", dir / "client", dir / "client"};
    // Run from a build tree: the tree it was built from.
    const std::filesystem::path source = VARNOK_SOURCE_DIR;
    return {source / "server" / "pics", source / "assets", source / "assets"};
}

// An option given twice keeps its last value, except --trusted-proxy, which adds to the list. When
// help is set, the caller gets Options that skipped the later checks and may have an empty db, so
// it has to look at help first.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    std::error_code ec;
    // /proc/self/exe is Linux's link to the running program, which works however the program was
    // started. A failure to read it gives an empty path rather than an exception.
    const DataFolders data =
        defaultDataFolders(std::filesystem::read_symlink("/proc/self/exe", ec));
    o.pics = data.pics;
    o.client = data.client;
    o.tables = data.tables;
    // This pass runs before any validation, so "--bogus --help" still shows the help. It looks at
    // values too: "--db -h" is a request for help.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
    }
    // Parses a decimal number within min and max, both included. Six digits at most keep std::stoi
    // from overflowing, so an upper limit above 999999 could not be reached. Signs and spaces are
    // refused, and leading zeros are accepted: "007" is 7.
    auto count = [](const std::string& option, const std::string& v, int min, int max) {
        if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(v) < min || std::stoi(v) > max)
            throw std::invalid_argument(option + " wants a whole number from " +
                                        std::to_string(min) + " to " + std::to_string(max) +
                                        ", not \"" + v + "\"");
        return std::stoi(v);
    };
    // Each name here needs its own branch in the loop below, since the last branch takes whatever
    // is left.
    static const char* const known[] = {"--http",
                                        "--chat",
                                        "--db",
                                        "--pics",
                                        "--client",
                                        "--tables",
                                        "--img-prefix",
                                        "--hash-cost",
                                        "--threads",
                                        "--hash-threads",
                                        "--hash-queue",
                                        "--hash-per-address",
                                        "--call-threads",
                                        "--chat-connections",
                                        "--http-per-address",
                                        "--chat-per-address",
                                        "--chat-bus",
                                        "--migrate-to",
                                        "--tls-cert",
                                        "--tls-key",
                                        "--trusted-proxy"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Checked before the value is looked for, so a misspelt last option is reported as unknown
        // and not as lacking a value.
        if (std::find(std::begin(known), std::end(known), a) == std::end(known))
            throw std::invalid_argument("unknown option " + a + " (see --help)");
        // A following argument that starts with two dashes counts as the next option: "--db
        // --chat" reports that --db needs a value. No value can therefore begin with "--".
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            throw std::invalid_argument("option " + a + " needs a value");
        // Advancing i here consumes the value, so the next round begins at an option name.
        const std::string& v = args[++i];
        if (a == "--http" || a == "--chat") {
            auto e = parseEndpoint(v);
            if (!e)
                throw std::invalid_argument(a + " wants HOST:PORT, not \"" + v + "\"");
            (a == "--http" ? o.http : o.chat) = *e;
        } else if (a == "--db") {
            o.db = v;
        } else if (a == "--migrate-to") {
            o.migrateTo = v;
        } else if (a == "--chat-bus") {
            // The URL is parsed only to check it; the text is kept and serverConfig parses it
            // again. The message does not repeat the value, which may hold a password.
            if (!parseRedisUrl(v))
                throw std::invalid_argument(
                    "--chat-bus wants redis://[[USER]:PASSWORD@]HOST[:PORT][/WORLD]");
            o.chatBus = v;
        } else if (a == "--pics") {
            o.pics = v;
        } else if (a == "--client") {
            o.client = v;
        } else if (a == "--tables") {
            o.tables = v;
        } else if (a == "--tls-cert") {
            o.tlsCert = v;
        } else if (a == "--tls-key") {
            o.tlsKey = v;
        } else if (a == "--trusted-proxy") {
            for (size_t at = 0;;) {
                size_t comma = v.find(',', at);
                // With no comma left, npos - at is still longer than the rest of the text, and
                // substr stops at its end.
                std::string one = v.substr(at, comma - at);
                auto address = normalAddress(one);
                if (!address)
                    throw std::invalid_argument(
                        "--trusted-proxy wants numeric IP addresses separated by commas, not \"" +
                        one + "\"");
                // The normalized form is stored rather than the text typed.
                o.trustedProxies.push_back(*address);
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
        } else if (a == "--img-prefix") {
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                throw std::invalid_argument("--img-prefix wants an http:// or https:// URL");
            // The prefix ends in one slash either way, so ".../pics" cannot also match
            // ".../pics-old/". The scheme check above ensures that v is not empty, which back()
            // needs.
            o.imgPrefix = v.back() == '/' ? v : v + "/";
        } else if (a == "--hash-cost") {
            if (v == "interactive")
                o.hashCost = HashCost::Interactive;
            else if (v == "test")
                o.hashCost = HashCost::Test;
            else
                throw std::invalid_argument("--hash-cost wants interactive or test");
        } else if (a == "--threads") {
            o.threads = count(a, v, 1, 64);
        } else if (a == "--hash-threads") {
            o.hashThreads = count(a, v, 1, 64);
        } else if (a == "--hash-queue") {
            // Zero is allowed here, unlike for the hashing threads. The range starts at 0, so the
            // cast to unsigned loses nothing.
            o.hashQueue = static_cast<unsigned>(count(a, v, 0, 100000));
        } else if (a == "--call-threads") {
            o.callThreads = count(a, v, 0, 1024);
        } else if (a == "--hash-per-address") {
            o.hashPerAddress = static_cast<unsigned>(count(a, v, 1, 100000));
        } else if (a == "--chat-connections") {
            o.chatConnections = static_cast<unsigned>(count(a, v, 1, 100000));
        } else if (a == "--http-per-address") {
            o.httpPerAddress = static_cast<unsigned>(count(a, v, 1, 100000));
        } else {
            // Only --chat-per-address is left at this point. A name added to the known list
            // without a branch above would silently set this field.
            o.chatPerAddress = static_cast<unsigned>(count(a, v, 1, 100000));
        }
    }
    // The default is filled in after the loop, so that --db counts wherever it stands, and before
    // the copy check, which needs the final source address.
    if (o.db.empty())
        o.db = defaultStorageAddress();
    if (!o.migrateTo.empty())
        checkWorldCopy(o.db, o.migrateTo);
    // True when exactly one of the two was given; with neither, the server runs without TLS.
    if (o.tlsCert.empty() != o.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key come together: the certificate "
                                    "and its private key");
    return o;
}

const char* usageText() {
    // Built on the first call and kept until the process ends, so the returned pointer stays valid
    // and callers must not free it.
    static const std::string text = [] {
        std::string t = R"(varnok-server: the Varnok game server, chat relay and image site

Options:
  --http HOST:PORT      game API and image site (default 127.0.0.1:8080; port 0 picks one)
  --chat HOST:PORT      chat relay (default 127.0.0.1:8081)
  --db PATH|URL         SQLite database (default $XDG_DATA_HOME/varnok-server/varnok.db), or
                        a postgresql:// URL: a world that several nodes share
  --chat-bus URL        redis://[[USER]:PASSWORD@]HOST[:PORT][/WORLD]: the chat relays of all
                        nodes share one stream (the password may come from
                        VARNOK_REDIS_PASSWORD instead)
  --migrate-to URL      copy the SQLite world of --db into the empty PostgreSQL database at
                        URL, check the counts, and exit
  --pics DIR            pictures served under /pics/ (default: the installed pictures,
                        PREFIX/share/varnok-server/pics; run from a build tree, the source
                        tree's server/pics)
  --client DIR          client resources served under /client/ (default: the installed
                        client folder, PREFIX/share/varnok-server/client; from a build tree,
                        the source tree's assets)
  --tables DIR          folder of level_static_table.csv and point_static_table.csv
                        (default: the same folder as --client)
  --img-prefix URL      the image site's URL prefix that picture URLs must start with
                        (default http://127.0.0.1:8080/pics/)
  --tls-cert FILE       PEM certificate (with its chain): HTTPS on the --http port (the
                        session cookie becomes Secure) and TLS on the --chat port; needs
                        --tls-key
  --tls-key FILE        PEM private key of --tls-cert
  --trusted-proxy ADDR[,ADDR]
                        balancers (numeric IP addresses) whose chat connections begin with
                        a PROXY header naming the client; a PROXY header from any other
                        peer is refused
  --hash-cost COST      argon2id cost: interactive (default) or test (tiny; for tests only)
  --threads N           HTTP event threads (default {threads})
  --hash-threads N      threads that hash passwords for registration and login
                        (default {hash-threads})
  --hash-queue N        registrations and logins that may wait for those threads; more are
                        answered "busy, try again" at once (default {hash-queue})
  --hash-per-address N  of those, how many may come from one client address (an IPv6 /64);
                        the addresses are served in turn (default {hash-per-address})
  --call-threads N      the game's other calls run at once, each on a thread of its own with a
                        database connection; 0: on the event threads (default {call-threads})
  --http-per-address N  HTTP connections one client address may hold at once
                        (default {http-per-address})
  --chat-connections N  chat connections in all; when full, a newcomer takes the place of
                        the longest silent connection of the address with most
                        (default {chat-connections})
  --chat-per-address N  chat connections one client address may hold at once
                        (default {chat-per-address})
  --help                this text

Options may come in any order. SIGINT or SIGTERM stops the server.
)";
        // Each placeholder must occur in the text above. The braces are part of the name, so
        // "{threads}" does not match inside "{hash-threads}".
        const std::pair<const char*, long long> defaults[] = {
            {"{threads}", limits::kHttpThreads},
            {"{hash-threads}", limits::kHashThreads},
            {"{hash-queue}", limits::kHashQueue},
            {"{hash-per-address}", limits::kHashPerAddress},
            {"{call-threads}", limits::kCallThreads},
            {"{http-per-address}", limits::kHttpPerAddress},
            {"{chat-connections}", static_cast<long long>(limits::kChatConnections)},
            {"{chat-per-address}", limits::kChatPerAddress},
        };
        for (const auto& [name, value] : defaults) {
            // Only the first occurrence is replaced. A placeholder missing from the text makes
            // find return npos, and replace then throws std::out_of_range.
            size_t at = t.find(name);
            t.replace(at, std::string(name).size(), std::to_string(value));
        }
        return t;
    }();
    return text.c_str();
}

} // namespace server
