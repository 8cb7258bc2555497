// varnok_test_node: one node of the tests' worlds in a process of its own, so that a test can kill
// it. It takes varnok-server's command line and runs with its settings, but with the rules of a
// trial (no cool-downs, no protection, a beaten monster back at once) so that every fight is
// computed. Once it listens it prints "ready http PORT chat PORT" on its output; it stops on
// SIGTERM.
#include "node_config.h"
#include "options.h"
#include "varnok_server.h"

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    using namespace server;
    try {
        Options opt = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (opt.help) {
            std::printf("varnok_test_node: one node of a test world with the rules of a trial; "
                        "prints \"ready http PORT chat PORT\" once it listens and stops on "
                        "SIGTERM\n\n%s",
                        usageText());
            return 0;
        }
        ServerConfig config = serverConfig(opt);
        config.game.rules.cd = 0;
        config.game.rules.safeCd = 0;
        config.game.rules.respawnSeconds = 0;
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
        VarnokServer node(config, systemClock());
        node.start();
        std::printf("ready http %d chat %d\n", node.httpPort(), node.chatPort());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stop, &sig);
        node.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnok_test_node: %s\n", e.what());
        return 1;
    }
    return 0;
}
