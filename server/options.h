#pragma once
// Command-line options of varnok-server.
#include "limit_defaults.h"
#include "security/passwords.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Endpoint {
    std::string host;
    int port = 0;
};

struct Options {
    Endpoint http{"127.0.0.1", 8080};
    Endpoint chat{"127.0.0.1", 8081};
    std::string db;               // where the world is stored; default: defaultStorageAddress()
    std::string chatBus;          // --chat-bus redis://HOST:PORT: one chat across the nodes
    std::string migrateTo;        // --migrate-to postgresql://...: copy the SQLite world and exit
    std::filesystem::path pics;   // default: defaultDataFolders()
    std::filesystem::path client; // default: defaultDataFolders()
    std::filesystem::path tables; // default: defaultDataFolders()
    std::string imgPrefix = "http://127.0.0.1:8080/pics/";
    std::filesystem::path tlsCert, tlsKey; // --tls-cert, --tls-key: HTTPS on --http, TLS on --chat
    std::vector<std::string> trustedProxies; // --trusted-proxy: balancers sending PROXY headers
    HashCost hashCost = HashCost::Interactive;
    int threads = limits::kHttpThreads;                // HTTP event threads
    int hashThreads = limits::kHashThreads;            // password hashing threads
    unsigned hashQueue = limits::kHashQueue;           // registrations and logins waiting for them
    unsigned hashPerAddress = limits::kHashPerAddress; // of them, from one client address
    int callThreads = limits::kCallThreads;            // the game's other calls in flight at once
    unsigned httpPerAddress = limits::kHttpPerAddress;
    unsigned chatConnections = static_cast<unsigned>(limits::kChatConnections);
    unsigned chatPerAddress = limits::kChatPerAddress;
    bool help = false;
};

// "HOST:PORT" (PORT 0 to 65535); none when malformed.
std::optional<Endpoint> parseEndpoint(const std::string& text);

// Parses the arguments (without the program name), in any order. --help anywhere wins over
// everything else. Throws std::invalid_argument with a plain message for an unknown option, an
// option without its value or a bad value.
Options parseOptions(const std::vector<std::string>& args);

// Where the server finds its pictures, client folder and tables when no option names them, for
// the program at `program`: beside it where it was installed (<prefix>/share/varnok-server), the
// source tree it was built from when it runs from a build tree.
struct DataFolders {
    std::filesystem::path pics, client, tables;
};
DataFolders defaultDataFolders(const std::filesystem::path& program);

// The help text, with the defaults of limit_defaults.h.
const char* usageText();

} // namespace server
