/*
 * One background thread owns the accepted sockets and serves them from a single poll loop; with
 * relay_ set, each chunk it receives goes to all connections, the sender's included. sendToAll and
 * closeAll only queue a command and write a byte to a pipe that wakes poll, and the loop carries
 * commands out in order at the start of its next pass. They may therefore return before anything
 * was sent or closed. mutex_ guards what the threads share: stop_, the commands, the received
 * bytes and the counters.
 */
#include "tests/support/TcpTestRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

TcpTestRelay::TcpTestRelay(bool relay, int port) : relay_(relay) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // The connections of a relay stopped before on this port may still linger.
    int yes = 1;
    if (listenFd_ >= 0)
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("tcp relay: cannot listen on 127.0.0.1");
    // With port 0 the system picks a free port; getsockname puts the chosen one into addr.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakeFd_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("tcp relay: no pipe");
    thread_ = std::thread([this] { run(); });
}

TcpTestRelay::~TcpTestRelay() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Cuts short a poll that could sleep for up to 1000 ms. The join comes before the closes
    // because the thread uses these descriptors until it ends.
    wake();
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
}

std::string TcpTestRelay::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}
int TcpTestRelay::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}
int TcpTestRelay::open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}
void TcpTestRelay::sendToAll(const std::string& bytes) {
    enqueue(bytes, false);
}
// The listening socket stays open, so clients can connect again afterwards.
void TcpTestRelay::closeAll() {
    enqueue("", true);
}

void TcpTestRelay::enqueue(std::string bytes, bool closeAfter) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back({std::move(bytes), closeAfter});
    }
    wake();
}

void TcpTestRelay::wake() {
    char c = 1;
    // The result can be ignored: a full pipe already holds unread bytes, which wake poll just as
    // well.
    [[maybe_unused]] auto n = ::write(wakeFd_[1], &c, 1);
}

namespace {
// The sockets are non-blocking, so a full send buffer is waited out in steps of 100 ms and the
// rest sent from off. MSG_NOSIGNAL turns a broken connection into an error instead of SIGPIPE;
// sending then stops, and run learns of the loss from recv.
void sendAll(int fd, const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n > 0) {
            off += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}
} // namespace

void TcpTestRelay::run() {
    std::vector<int> fds;
    auto closeFd = [&](std::size_t i) {
        ::close(fds[i]);
        fds.erase(fds.begin() + static_cast<long>(i));
        std::lock_guard<std::mutex> lock(mutex_);
        --open_;
    };
    for (;;) {
        std::vector<Command> commands;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                break;
            // Taken out under the lock but run without it: closeFd locks mutex_ itself and would
            // deadlock.
            commands.swap(commands_);
        }
        for (auto& c : commands) {
            if (c.close) {
                while (!fds.empty())
                    closeFd(fds.size() - 1);
            } else {
                for (int fd : fds)
                    sendAll(fd, c.bytes);
            }
        }
        // Slots 0 and 1 are the pipe and the listener, clients start at 2. A client accepted below
        // is in fds but not in p, so it is first read on the next pass.
        std::vector<pollfd> p{{wakeFd_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (int fd : fds)
            p.push_back({fd, POLLIN, 0});
        if (::poll(p.data(), p.size(), 1000) < 0 && errno != EINTR)
            break;
        if (p[0].revents) {
            char b[64];
            while (::read(wakeFd_[0], b, sizeof b) > 0) {
            }
        }
        if (p[1].revents & POLLIN) {
            int fd;
            while ((fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >=
                   0) {
                fds.push_back(fd);
                std::lock_guard<std::mutex> lock(mutex_);
                ++connections_;
                ++open_;
            }
        }
        std::vector<int> closed;
        for (std::size_t i = 2; i < p.size(); ++i) {
            if (!p[i].revents)
                continue;
            char buf[65536];
            ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
            if (n > 0) {
                std::string chunk(buf, static_cast<std::size_t>(n));
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Stored before it is relayed, so a client that has its echo can count on
                    // received() holding the text.
                    received_ += chunk;
                }
                if (relay_)
                    for (int fd : fds)
                        sendAll(fd, chunk);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closed.push_back(p[i].fd);
            }
        }
        // Looked up by descriptor, since each erase shifts the positions behind it.
        for (int fd : closed)
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (fds[i] == fd) {
                    closeFd(i);
                    break;
                }
    }
    for (int fd : fds)
        ::close(fd);
}

} // namespace testsupport
