#pragma once
// A real TCP peer on 127.0.0.1 with an ephemeral port, for tests: it accepts any number of
// connections, records every byte it receives, and (when relaying) sends each arrival back to
// every connection, the sender's included, as a chat relay does. Runs in its own thread; all
// accessors are safe from the test's thread.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TcpTestRelay {
public:
    // `port`: 0 for any free one; or the port of a relay stopped before (its address again).
    explicit TcpTestRelay(bool relay = true, int port = 0);
    ~TcpTestRelay();
    TcpTestRelay(const TcpTestRelay&) = delete;
    TcpTestRelay& operator=(const TcpTestRelay&) = delete;

    int port() const { return port_; }
    // Everything received so far, from all connections, in arrival order.
    std::string received() const;
    int connections() const; // accepted so far
    int open() const;        // still open
    // Sends bytes to every open connection (in one write each).
    void sendToAll(const std::string& bytes);
    // Closes every open connection from this side.
    void closeAll();

private:
    void run();
    void wake();
    void enqueue(std::string bytes, bool closeAfter);

    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    bool relay_;
    mutable std::mutex mutex_;
    bool stop_ = false;
    std::string received_;
    int connections_ = 0;
    int open_ = 0;
    struct Command {
        std::string bytes;
        bool close;
    };
    std::vector<Command> commands_;
    std::thread thread_;
};

} // namespace testsupport
