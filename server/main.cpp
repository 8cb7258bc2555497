// varnok-server: runs the game API, the image site and the chat relay until SIGINT or SIGTERM.
#include "node_config.h"
#include "options.h"
#include "storage/storage.h"
#include "storage/world_copy.h"
#include "varnok_server.h"

#include <csignal>
#include <iostream>

// Exit codes: 0 after help, a finished copy or a normal stop, 1 when the copy or the server
// throws, 2 when the options cannot be parsed.
int main(int argc, char** argv) {
    using namespace server;
    Options opt;
    try {
        opt = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "varnok-server: " << e.what() << "\n";
        return 2;
    }
    if (opt.help) {
        std::cout << usageText();
        return 0;
    }
    // A migration is a run of its own: it copies the world from opt.db, prints the counts and
    // exits without starting a server.
    if (!opt.migrateTo.empty()) {
        try {
            WorldCounts copied = copyWorldToPostgres(opt.db, opt.migrateTo);
            std::cout << "varnok-server: copied " << copied.describe() << " from " << opt.db
                      << " to " << redactedAddress(opt.migrateTo) << "; the counts match\n";
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "varnok-server: " << e.what() << "\n";
            return 1;
        }
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking must come before any thread exists: a thread with these signals unblocked could
    // take one, and its default action would end the process without server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // the threads started below inherit it
    // Writing to a connection the peer has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    ServerConfig config = serverConfig(opt);
    try {
        VarnokServer server(config, systemClock());
        server.start();
        const bool tls = !opt.tlsCert.empty();
        // Printed only once start() has returned, with both ports asked from the server and not
        // taken from the options.
        std::cerr << "varnok-server: game API on " << (tls ? "https://" : "http://")
                  << opt.http.host << ":" << server.httpPort()
                  << "/index.php?/, pictures under /pics/ from " << opt.pics.string()
                  << ", chat on " << opt.chat.host << ":" << server.chatPort()
                  << (tls ? " (TLS)" : "") << ", database " << server.storage().describe()
                  << (config.chatBus ? ", chat shared on Redis " + config.chatBus->redis.host +
                                           ":" + std::to_string(config.chatBus->redis.port) +
                                           " stream " + config.chatBus->redis.channel
                                     : std::string())
                  << "\n";
        int sig = 0;
        // The main thread sleeps here while the server's threads work. A signal that arrived
        // during start-up is still pending, because it was blocked, and ends the wait at once.
        sigwait(&stopSignals, &sig);
        std::cerr << "varnok-server: stopping\n";
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "varnok-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
