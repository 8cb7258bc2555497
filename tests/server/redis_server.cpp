/*
 * Runs redis-server as a child process and ends it either abruptly or in an orderly way. The port
 * is picked once, in the constructor, and the folder lives as long as the object, so a later
 * start() returns to the same address and data. An empty process_ marks a server already ended,
 * and kill() and stop() then do nothing.
 */
#include "redis_server.h"

#include <hiredis/hiredis.h>
#include <signal.h>

#include <stdexcept>

namespace servertest {

RedisServer::RedisServer() : port_(freeLoopbackPort()) {
    start();
}

RedisServer::~RedisServer() {
    kill();
}

void RedisServer::start() {
    try {
        process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
            "--appendonly", "no", "--dir", dir_.path.string()});
    } catch (const std::exception&) {
        throw std::runtime_error("cannot start redis-server (scripts/deps.sh installs it)");
    }
    // Ready once it says so on its output.
    std::string said = process_->readUntil("Ready to accept connections", 10'000);
    // On a timeout or an early exit, the text read so far goes into the error and shows why.
    if (said.find("Ready to accept connections") == std::string::npos)
        throw std::runtime_error("redis-server did not start: " + said);
}

void RedisServer::kill() {
    if (!process_)
        return;
    // SIGKILL leaves the server no chance to save, unlike stop().
    process_->signal(SIGKILL);
    process_->wait(10'000);
    process_.reset();
}

void RedisServer::stop() {
    if (!process_)
        return;
    std::unique_ptr<redisContext, void (*)(redisContext*)> c(redisConnect("127.0.0.1", port_),
                                                             redisFree);
    if (!c || c->err)
        throw std::runtime_error("cannot reach redis-server to shut it down");
    // No answer comes: the server closes the connection once it saved.
    freeReplyObject(redisCommand(c.get(), "SHUTDOWN SAVE"));
    if (process_->wait(10'000) < 0)
        throw std::runtime_error("redis-server did not shut down");
    process_.reset();
}

} // namespace servertest
