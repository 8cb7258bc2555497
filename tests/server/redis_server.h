#pragma once
// A throw-away redis-server on a free loopback port in a folder of its own, nothing saved unless
// stopped with stop(), killed with the object.
#include "child_process.h"
#include "server_fixture.h"

#include <memory>

namespace servertest {

class RedisServer {
public:
    RedisServer();
    ~RedisServer();
    int port() const { return port_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

    // Starts it again (on the same port and folder, with what stop() saved there) after kill() or
    // stop().
    void start();
    void kill();
    // Shuts it down as an operator does, saving its data into its folder first.
    void stop();

private:
    TempDir dir_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace servertest
