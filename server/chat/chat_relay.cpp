#include "chat/chat_relay.h"

#include "chat/chat_markup.h"
#include "net/fd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

namespace {

// How often the relay looks at the clock when nothing happens (time-outs, paused readers).
constexpr int kTickMs = 100;

std::string addressOf(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, text,
                  sizeof text);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, text, sizeof text);
    return text;
}

struct Conn {
    Fd fd;
    std::string address;
    std::string out;
    ChatMarkupFilter filter;
    double tokens = 0;
    std::int64_t lastRefillMs = 0;
    std::int64_t openedMs = 0;
    std::int64_t lastHeardMs = 0;
    bool spoke = false;
    bool paused = false;
    bool dead = false;
};

} // namespace

struct ChatRelay::Impl {
    ChatConfig config;
    Clock clock;
    ListenSocket listener;
    Fd wakeRead, wakeWrite;
    std::thread thread;
    std::atomic<bool> running{false};
    std::vector<std::unique_ptr<Conn>> conns;
    std::unordered_map<std::string, size_t> perAddress;
    std::string readBuf, filtered;
    std::mutex busMutex; // the hook and the inbox of text from other relays
    std::function<void(const std::string&)> accepted;
    std::vector<std::string> inbox;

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
    void refill(Conn& c, std::int64_t now);
    void readFrom(Conn& c);
    void flush(Conn& c);
    void relay(const std::string& text);
    void checkTimes();
    void removeDead();
};

ChatRelay::ChatRelay(ChatConfig config, Clock clock) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->clock = std::move(clock);
}

ChatRelay::~ChatRelay() {
    stop();
}

int ChatRelay::bind() {
    Impl& m = *impl_;
    m.listener = listenOn("chat", m.config.host, m.config.port);
    return m.listener.port;
}

int ChatRelay::start() {
    Impl& m = *impl_;
    if (m.listener.fd.get() < 0)
        bind();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("chat: cannot create the wake-up pipe");
    m.wakeRead = Fd(pipeFds[0]);
    m.wakeWrite = Fd(pipeFds[1]);
    m.running = true;
    m.thread = std::thread([&m] { m.loop(); });
    return m.listener.port;
}

void ChatRelay::stop() {
    Impl& m = *impl_;
    if (!m.thread.joinable())
        return;
    m.running = false;
    wake();
    m.thread.join();
    m.conns.clear();
    m.perAddress.clear();
    m.listener.fd.reset();
}

void ChatRelay::wake() {
    char byte = 1;
    [[maybe_unused]] ssize_t w = ::write(impl_->wakeWrite.get(), &byte, 1);
}

void ChatRelay::onAccepted(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(impl_->busMutex);
    impl_->accepted = std::move(hook);
}

void ChatRelay::deliver(std::string text) {
    {
        std::lock_guard lock(impl_->busMutex);
        impl_->inbox.push_back(std::move(text));
    }
    wake();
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
        std::int64_t now = clock();
        fds.clear();
        fds.push_back({wakeRead.get(), POLLIN, 0});
        fds.push_back({listener.fd.get(), POLLIN, 0});
        std::uint64_t paused = 0;
        for (auto& c : conns) {
            refill(*c, now);
            bool mayRead = c->tokens >= 1.0;
            if (!mayRead && !c->paused)
                ++paused;
            c->paused = !mayRead;
            // A paused connection is not read: its bytes wait in the kernel, and its sender's
            // socket fills, until it may send again.
            short events =
                static_cast<short>((mayRead ? POLLIN : 0) | (c->out.empty() ? 0 : POLLOUT));
            fds.push_back({c->fd.get(), events, 0});
        }
        if (paused)
            publish([paused](ChatStats& s) { s.throttled += paused; });
        if (::poll(fds.data(), fds.size(), kTickMs) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!running)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead.get(), drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN)
            acceptAll();
        std::vector<std::string> delivered;
        {
            std::lock_guard lock(busMutex);
            delivered.swap(inbox);
        }
        for (const std::string& text : delivered)
            relay(text);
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
            if ((ev & (POLLIN | POLLHUP)) && !c.paused)
                readFrom(c);
        }
        for (auto& c : conns)
            if (!c->dead && !c->out.empty())
                flush(*c);
        checkTimes();
        removeDead();
    }
}

void ChatRelay::Impl::acceptAll() {
    for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(listener.fd.get(), reinterpret_cast<sockaddr*>(&addr), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Fd owned(fd);
        std::string address = addressOf(addr);
        if (conns.size() >= config.maxConnections || perAddress[address] >= config.perAddress) {
            publish([](ChatStats& s) { ++s.refused; });
            continue; // closed on leaving the scope
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (config.sendBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &config.sendBuffer, sizeof config.sendBuffer);
        auto c = std::make_unique<Conn>();
        c->fd = std::move(owned);
        c->address = address;
        c->tokens = config.burst;
        c->lastRefillMs = c->openedMs = c->lastHeardMs = clock();
        ++perAddress[address];
        conns.push_back(std::move(c));
        publish([](ChatStats&) {});
    }
}

void ChatRelay::Impl::refill(Conn& c, std::int64_t now) {
    if (now > c.lastRefillMs)
        c.tokens = std::min(config.burst, c.tokens + static_cast<double>(now - c.lastRefillMs) /
                                                         1000.0 * config.ratePerSecond);
    c.lastRefillMs = now;
}

void ChatRelay::Impl::readFrom(Conn& c) {
    readBuf.resize(std::max<size_t>(1, config.maxRead));
    ssize_t n = ::recv(c.fd.get(), readBuf.data(), readBuf.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    filtered.clear();
    if (n <= 0) {
        c.filter.finish(filtered); // the sender left: what it still held goes out as it is
        c.dead = true;
    } else {
        c.tokens -= 1.0;
        c.spoke = true;
        c.lastHeardMs = clock();
        c.filter.feed(std::string_view(readBuf.data(), static_cast<size_t>(n)), filtered);
    }
    if (!filtered.empty()) {
        relay(filtered);
        {
            std::lock_guard lock(busMutex);
            if (accepted)
                accepted(filtered);
        }
        publish([](ChatStats& s) { ++s.relayed; });
    }
}

void ChatRelay::Impl::relay(const std::string& text) {
    // Only queued here: each connection is written once per round, after every read of the
    // round, so a burst of lines costs one send per connection instead of one per line.
    for (auto& c : conns)
        if (!c->dead)
            c->out.append(text);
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

void ChatRelay::Impl::checkTimes() {
    std::int64_t now = clock();
    std::uint64_t silent = 0, slow = 0;
    for (auto& c : conns) {
        if (c->dead)
            continue;
        bool quiet = c->spoke ? config.idleMs > 0 && now - c->lastHeardMs > config.idleMs
                              : config.greetMs > 0 && now - c->openedMs > config.greetMs;
        // Said on the server's log, so that an operator can tell a player's lost connection
        // from a fault: the client shows only that the connection was closed.
        if (quiet) {
            c->dead = true;
            ++silent;
            std::cerr << "varnok-server: chat: closed the connection from " << c->address
                      << (c->spoke ? ": silent for " : ": it said nothing for ")
                      << (now - (c->spoke ? c->lastHeardMs : c->openedMs)) / 1000 << " s\n";
        } else if (c->out.size() > config.maxOutBuffer) {
            c->dead = true;
            ++slow;
            std::cerr << "varnok-server: chat: closed the connection from " << c->address
                      << ": it fell " << c->out.size() / 1024
                      << " KB behind in reading what the others said\n";
        }
    }
    if (silent || slow)
        publish([silent, slow](ChatStats& s) {
            s.timedOut += silent;
            s.slowDropped += slow;
        });
}

void ChatRelay::Impl::removeDead() {
    auto before = conns.size();
    for (auto& c : conns)
        if (c->dead && --perAddress[c->address] == 0)
            perAddress.erase(c->address);
    conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c->dead; }),
                conns.end());
    if (before != conns.size())
        publish([](ChatStats&) {});
}

} // namespace server
