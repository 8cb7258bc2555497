#pragma once
// A throw-away redis-server on a free loopback port, nothing saved, killed with the object.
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

    // Starts it again (on the same port) after kill().
    void start();
    void kill();

private:
    TempDir dir_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace servertest
