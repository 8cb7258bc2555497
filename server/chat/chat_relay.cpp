#include "chat/chat_relay.h"

#include "chat/chat_markup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace server {

namespace {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

struct Conn {
    Fd fd;
    std::string out;
    double tokens = 0;
    std::int64_t lastRefillMs = 0;
    bool dead = false;
};

} // namespace

struct ChatRelay::Impl {
    ChatConfig config;
    Clock clock;
    Fd listener;
    Fd wakeRead, wakeWrite;
    std::thread thread;
    std::atomic<bool> running{false};
    std::vector<std::unique_ptr<Conn>> conns;
    std::string readBuf;

    mutable std::mutex statsMutex;
    mutable std::condition_variable statsChanged;
    ChatStats stats;

    void publish(const std::function<void(ChatStats&)>& change) {
        {
            std::lock_guard lock(statsMutex);
            change(stats);
            stats.connections = conns.size();
        }
        statsChanged.notify_all();
    }

    void loop();
    void acceptAll();
    void readFrom(Conn& c);
    void flush(Conn& c);
    void relay(const char* data, size_t n);
};

ChatRelay::ChatRelay(ChatConfig config, Clock clock) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->clock = std::move(clock);
}

ChatRelay::~ChatRelay() {
    stop();
}

int ChatRelay::start() {
    Impl& m = *impl_;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string port = std::to_string(m.config.port);
    if (getaddrinfo(m.config.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("chat: cannot resolve " + m.config.host);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> ai(found, &freeaddrinfo);
    Fd sock(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
    if (sock.get() < 0)
        throw std::runtime_error("chat: cannot create a socket");
    int yes = 1;
    setsockopt(sock.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(sock.get(), ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(sock.get(), 64) != 0)
        throw std::runtime_error("chat: cannot listen on " + m.config.host + ":" + port + ": " +
                                 std::strerror(errno));
    setNonBlocking(sock.get());
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(sock.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    int bound = addr.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                    : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("chat: cannot create the wake-up pipe");
    m.wakeRead = Fd(pipeFds[0]);
    m.wakeWrite = Fd(pipeFds[1]);
    m.listener = std::move(sock);
    m.running = true;
    m.thread = std::thread([&m] { m.loop(); });
    return bound;
}

void ChatRelay::stop() {
    Impl& m = *impl_;
    if (!m.thread.joinable())
        return;
    m.running = false;
    char byte = 1;
    [[maybe_unused]] ssize_t w = ::write(m.wakeWrite.get(), &byte, 1);
    m.thread.join();
    m.conns.clear();
    m.listener.reset();
}

ChatStats ChatRelay::stats() const {
    std::lock_guard lock(impl_->statsMutex);
    return impl_->stats;
}

bool ChatRelay::waitFor(const std::function<bool(const ChatStats&)>& pred, int timeoutMs) const {
    std::unique_lock lock(impl_->statsMutex);
    return impl_->statsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [&] { return pred(impl_->stats); });
}

void ChatRelay::Impl::loop() {
    std::vector<pollfd> fds;
    while (running) {
        fds.clear();
        fds.push_back({wakeRead.get(), POLLIN, 0});
        fds.push_back({listener.get(), POLLIN, 0});
        for (auto& c : conns)
            fds.push_back(
                {c->fd.get(), static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!running)
            break;
        if (fds[1].revents & POLLIN)
            acceptAll();
        // Only the connections that were polled; new ones come next round.
        size_t polled = fds.size() - 2;
        for (size_t i = 0; i < polled && i < conns.size(); ++i) {
            Conn& c = *conns[i];
            short ev = fds[i + 2].revents;
            if (c.dead)
                continue;
            if (ev & (POLLERR | POLLNVAL)) {
                c.dead = true;
                continue;
            }
            if (ev & (POLLIN | POLLHUP))
                readFrom(c);
            if (!c.dead && (ev & POLLOUT))
                flush(c);
        }
        std::uint64_t slow = 0;
        for (auto& c : conns) {
            if (!c->dead && c->out.size() > config.maxOutBuffer) {
                c->dead = true;
                ++slow;
            }
        }
        auto before = conns.size();
        conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c->dead; }),
                    conns.end());
        if (slow || before != conns.size())
            publish([slow](ChatStats& s) { s.slowDropped += slow; });
    }
}

void ChatRelay::Impl::acceptAll() {
    for (;;) {
        int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Fd owned(fd);
        if (conns.size() >= config.maxConnections) {
            publish([](ChatStats& s) { ++s.refused; });
            continue; // closed on leaving the scope
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (config.sendBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &config.sendBuffer, sizeof config.sendBuffer);
        auto c = std::make_unique<Conn>();
        c->fd = std::move(owned);
        c->tokens = config.burst;
        c->lastRefillMs = clock();
        conns.push_back(std::move(c));
        publish([](ChatStats&) {});
    }
}

void ChatRelay::Impl::readFrom(Conn& c) {
    readBuf.resize(std::max<size_t>(1, config.maxMessage));
    ssize_t n = ::recv(c.fd.get(), readBuf.data(), readBuf.size(), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        c.dead = true;
        return;
    }
    if (n < 0)
        return;
    std::int64_t now = clock();
    c.tokens = std::min(config.burst, c.tokens + static_cast<double>(now - c.lastRefillMs) /
                                                     1000.0 * config.ratePerSecond);
    c.lastRefillMs = now;
    if (c.tokens < 1.0) {
        publish([](ChatStats& s) { ++s.rateDropped; });
        return;
    }
    c.tokens -= 1.0;
    std::string line = filterChatMarkup(readBuf.substr(0, static_cast<size_t>(n)));
    relay(line.data(), line.size());
    publish([](ChatStats& s) { ++s.relayed; });
}

void ChatRelay::Impl::relay(const char* data, size_t n) {
    for (auto& c : conns) {
        if (c->dead)
            continue;
        c->out.append(data, n);
        flush(*c);
    }
}

void ChatRelay::Impl::flush(Conn& c) {
    while (!c.out.empty()) {
        ssize_t n = ::send(c.fd.get(), c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        c.dead = true;
        return;
    }
}

} // namespace server
