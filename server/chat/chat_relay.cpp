#include "chat/chat_relay.h"

#include "chat/chat_markup.h"
#include "net/fd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <iostream>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

namespace {

// How often the relay looks at the clock when nothing happens (time-outs, paused readers).
constexpr int kTickMs = 100;
// Pieces handed to the kernel in one call.
constexpr size_t kPiecesPerSend = 64;

std::string addressOf(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, text,
                  sizeof text);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, text, sizeof text);
    return text;
}

// A token bucket: `tokens` up to `burst`, refilled at `rate` per second of the relay's clock.
struct Bucket {
    double tokens = 0;
    std::int64_t lastMs = 0;
    void refill(std::int64_t now, double rate, double burst) {
        if (now > lastMs)
            tokens = std::min(burst, tokens + static_cast<double>(now - lastMs) / 1000.0 * rate);
        lastMs = std::max(lastMs, now);
    }
};

// What one client address holds: its connections and their common byte allowance. Kept a while
// after its last connection left, until its allowance is whole again, so that reconnecting buys
// no fresh burst.
struct Address {
    size_t connections = 0;
    Bucket bytes;
};

// One piece a reader has still to get: a read of one sender, filtered (shared by every reader),
// or the notice of pieces it lost (`lost` > 0; its text is written when it is sent).
struct Piece {
    std::shared_ptr<const std::string> text;
    std::uint64_t lost = 0;
    size_t size() const { return text ? text->size() : 0; }
};

struct Conn {
    Fd fd;
    std::string address;
    Address* slot = nullptr;
    std::deque<Piece> out;
    size_t outBytes = 0;  // bytes of the relayed pieces in `out` not sent yet (notices not counted)
    size_t frontSent = 0; // bytes of out.front() already sent
    ChatMarkupFilter filter;
    Bucket reads, bytes;
    std::int64_t openedMs = 0;
    std::int64_t lastHeardMs = 0;
    // What it took since `stallFromMs`: the start of its wait, or of the last stall period in
    // which it took enough.
    std::int64_t stallFromMs = 0;
    size_t takenSince = 0;
    bool spoke = false;
    bool paused = false;
    bool dead = false;
};

} // namespace

std::string chatLostNotice(std::uint64_t count) {
    return "<font color='#ff0000'>[ 网络太慢，漏掉了 " + std::to_string(count) +
           " 条聊天消息 ]</font>";
}

struct ChatRelay::Impl {
    ChatConfig config;
    Clock clock;
    ListenSocket listener;
    Fd wakeRead, wakeWrite;
    std::thread thread;
    std::atomic<bool> running{false};
    std::vector<std::unique_ptr<Conn>> conns;
    std::unordered_map<std::string, Address> addresses; // element addresses stay put
    std::string readBuf, filtered;
    std::mutex busMutex; // the hook and the inbox of text from other relays
    std::function<void(const std::string&)> accepted;
    std::vector<std::string> inbox;
    std::uint64_t lostThisRound = 0;
    std::int64_t lastForgetMs = 0;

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
    double allowance(const Conn& c) const;
    void readFrom(Conn& c);
    void relay(const std::string& text);
    void enqueue(Conn& c, const std::shared_ptr<const std::string>& text);
    void flush(Conn& c);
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
    m.addresses.clear();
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
            bool mayRead = c->reads.tokens >= 1.0 && allowance(*c) >= 1.0;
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
            else if ((ev & POLLHUP) && c.paused)
                c.dead = true; // gone both ways: it can neither send nor read any more
        }
        for (auto& c : conns)
            if (!c->dead && !c->out.empty())
                flush(*c);
        if (lostThisRound) {
            publish([n = lostThisRound](ChatStats& s) { s.lost += n; });
            lostThisRound = 0;
        }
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
        auto known = addresses.find(address);
        size_t held = known == addresses.end() ? 0 : known->second.connections;
        if (conns.size() >= config.maxConnections || held >= config.perAddress) {
            publish([](ChatStats& s) { ++s.refused; });
            continue; // closed on leaving the scope
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (config.sendBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &config.sendBuffer, sizeof config.sendBuffer);
        std::int64_t now = clock();
        auto [it, fresh] = addresses.try_emplace(address);
        if (fresh)
            it->second.bytes = {config.addressBurstBytes, now};
        ++it->second.connections;
        auto c = std::make_unique<Conn>();
        c->fd = std::move(owned);
        c->address = address;
        c->slot = &it->second;
        c->reads = {config.burst, now};
        c->bytes = {config.burstBytes, now};
        c->openedMs = c->lastHeardMs = c->stallFromMs = now;
        conns.push_back(std::move(c));
        publish([](ChatStats&) {});
    }
}

void ChatRelay::Impl::refill(Conn& c, std::int64_t now) {
    c.reads.refill(now, config.ratePerSecond, config.burst);
    c.bytes.refill(now, config.bytesPerSecond, config.burstBytes);
    c.slot->bytes.refill(now, config.addressBytesPerSecond, config.addressBurstBytes);
}

double ChatRelay::Impl::allowance(const Conn& c) const {
    return std::min(c.bytes.tokens, c.slot->bytes.tokens);
}

void ChatRelay::Impl::readFrom(Conn& c) {
    // Never more than the sender may still have fanned out; escaping may make the relayed text
    // longer than what was read, and the allowance then goes below zero until it is paid back.
    double may = std::max(1.0, allowance(c));
    size_t want =
        std::max<size_t>(1, std::min(config.maxRead, static_cast<size_t>(std::min(may, 1e12))));
    readBuf.resize(want);
    ssize_t n = ::recv(c.fd.get(), readBuf.data(), readBuf.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    filtered.clear();
    if (n <= 0) {
        c.filter.finish(filtered); // the sender left: what it still held goes out as it is
        c.dead = true;
    } else {
        c.reads.tokens -= 1.0;
        c.spoke = true;
        c.lastHeardMs = clock();
        c.filter.feed(std::string_view(readBuf.data(), static_cast<size_t>(n)), filtered);
    }
    if (!filtered.empty()) {
        auto cost = static_cast<double>(filtered.size());
        c.bytes.tokens -= cost;
        c.slot->bytes.tokens -= cost;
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
    // round, so a burst of lines costs one send per connection instead of one per line. The text
    // is shared by every queue.
    auto piece = std::make_shared<const std::string>(text);
    for (auto& c : conns)
        if (!c->dead)
            enqueue(*c, piece);
}

void ChatRelay::Impl::enqueue(Conn& c, const std::shared_ptr<const std::string>& text) {
    if (c.out.empty()) { // it was up to date until now
        c.stallFromMs = clock();
        c.takenSince = 0;
    }
    c.out.push_back({text, 0});
    c.outBytes += text->size();
    // Too far behind: the oldest pieces it has not begun to get go, and one notice stands in
    // their place (the piece it is getting now is finished first, so no tag or character is cut).
    while (c.outBytes > config.maxOutBuffer) {
        size_t first = c.frontSent > 0 ? 1 : 0;
        if (first >= c.out.size())
            break;
        size_t victim = c.out[first].lost > 0 ? first + 1 : first;
        if (victim >= c.out.size())
            break;
        c.outBytes -= c.out[victim].size();
        c.out.erase(c.out.begin() + static_cast<std::ptrdiff_t>(victim));
        if (victim == first) {
            c.out.insert(c.out.begin() + static_cast<std::ptrdiff_t>(first), Piece{nullptr, 1});
        } else {
            ++c.out[first].lost;
            c.out[first].text.reset(); // written again with the new count
        }
        ++lostThisRound;
    }
}

void ChatRelay::Impl::flush(Conn& c) {
    while (!c.out.empty()) {
        iovec iov[kPiecesPerSend];
        size_t count = 0;
        for (size_t i = 0; i < c.out.size() && count < kPiecesPerSend; ++i) {
            Piece& p = c.out[i];
            if (p.lost > 0 && !p.text)
                p.text = std::make_shared<const std::string>(chatLostNotice(p.lost));
            size_t skip = i == 0 ? c.frontSent : 0;
            iov[count].iov_base = const_cast<char*>(p.text->data() + skip);
            iov[count].iov_len = p.text->size() - skip;
            ++count;
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = count;
        ssize_t n = ::sendmsg(c.fd.get(), &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            c.dead = true;
            return;
        }
        auto sent = static_cast<size_t>(n);
        c.takenSince += sent;
        while (sent > 0 && !c.out.empty()) {
            Piece& p = c.out.front();
            size_t rest = p.size() - c.frontSent;
            size_t now = std::min(rest, sent);
            sent -= now;
            c.frontSent += now;
            if (p.lost == 0)
                c.outBytes -= now;
            if (c.frontSent == p.size()) {
                c.out.pop_front();
                c.frontSent = 0;
            }
        }
    }
}

void ChatRelay::Impl::checkTimes() {
    std::int64_t now = clock();
    std::uint64_t silent = 0, stuck = 0;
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
        } else if (!c->out.empty() && config.stallMs > 0 && now - c->stallFromMs > config.stallMs) {
            // Text has waited for it a whole stall period. A reader that took a fair amount
            // meanwhile is only slow and starts a new period; one that took next to nothing
            // (a peer that does not read; its kernel may still take a few bytes now and then) is
            // closed.
            if (c->takenSince >= config.stallBytes) {
                c->stallFromMs = now;
                c->takenSince = 0;
                continue;
            }
            c->dead = true;
            ++stuck;
            std::cerr << "varnok-server: chat: closed the connection from " << c->address
                      << ": it read " << c->takenSince << " bytes of what the others said in "
                      << (now - c->stallFromMs) / 1000 << " s\n";
        }
    }
    if (silent || stuck)
        publish([silent, stuck](ChatStats& s) {
            s.timedOut += silent;
            s.stalled += stuck;
        });
}

void ChatRelay::Impl::removeDead() {
    auto before = conns.size();
    for (auto& c : conns)
        if (c->dead)
            --c->slot->connections;
    conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c->dead; }),
                conns.end());
    // An address without connections is forgotten once its allowance is whole again (looked at
    // about once a second).
    std::int64_t now = clock();
    if (before == conns.size() && now - lastForgetMs < 1000 && now >= lastForgetMs)
        return;
    lastForgetMs = now;
    for (auto it = addresses.begin(); it != addresses.end();) {
        Address& a = it->second;
        if (a.connections == 0) {
            a.bytes.refill(now, config.addressBytesPerSecond, config.addressBurstBytes);
            if (a.bytes.tokens >= config.addressBurstBytes) {
                it = addresses.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (before != conns.size())
        publish([](ChatStats&) {});
}

} // namespace server
