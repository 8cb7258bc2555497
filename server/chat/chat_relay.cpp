#include "chat/chat_relay.h"

#include "chat/chat_markup.h"
#include "net/client_address.h"
#include "net/fd.h"
#include "net/proxy_header.h"
#include "net/tls_server.h"
#include "net/websocket.h"

#include <openssl/err.h>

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
// Bytes handed to TLS at once: one record.
constexpr size_t kTlsChunk = 16 * 1024;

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
// no fresh burst. The senders of another node are counted the same way, by node and address.
struct Address {
    std::uint64_t id = 0; // the source of its pieces in the readers' queues
    size_t connections = 0;
    Bucket bytes;
};

// One piece a reader has still to get: a read of one sender, filtered (shared by every reader).
// A piece lost while in the queue stays as an empty place (`text` null) until passed. A control
// piece (a WebSocket connection's own: its upgrade answer, a pong, its close frame) is in no
// share and is never lost.
struct Piece {
    std::shared_ptr<const std::string> text;
    std::uint64_t source = 0;
    std::uint64_t seq = 0; // rising along the queue
    bool control = false;
    size_t size() const { return text ? text->size() : 0; }
};

// What one source has waiting in one reader's queue, its pieces by number, oldest first.
struct Share {
    std::uint64_t source = 0;
    size_t bytes = 0;
    std::deque<std::uint64_t> seqs;
};

struct Conn {
    Fd fd;
    // How far it is: a PROXY header due from its balancer, then the TLS handshake, then (on the
    // WebSocket port) the upgrade, then the chat.
    enum class Stage { proxy, handshake, upgrade, open };
    Stage stage = Stage::open;
    std::string address; // the client's, as the limits count it (the balancer's until its header)
    std::string peer;    // the exact address of the peer that connected (a balancer's, behind one)
    Address* slot = nullptr; // null until its address is known
    ProxyHeaderReader proxy;
    SslPtr tls; // null: clear text
    bool tlsWantsWrite = false;
    bool tlsPending = false; // decrypted bytes wait in OpenSSL (the socket may have none)
    bool judged = false;     // its first bytes were looked at for a PROXY header
    // WebSocket: its upgrade until done, then its frames. Once its close frame is queued
    // (`closing`) nothing more is read or queued for it; once that went out it is `lingering`.
    bool ws = false;
    bool upgradeJudged = false;
    std::unique_ptr<WsHandshake> upgrade;
    std::unique_ptr<WsFrameReader> frames;
    bool closing = false;
    bool lingering = false;
    std::int64_t lingerFromMs = 0;
    // Bytes handed to TLS and counted as sent, still to be written: the kernel's send buffer of
    // a TLS connection.
    std::string tlsOut;
    size_t tlsOutSent = 0;
    // Numbered without a gap from the front's number (places of lost pieces included).
    std::deque<Piece> out;
    size_t outBytes = 0;  // bytes of the pieces in `out` not sent yet
    size_t frontSent = 0; // bytes of out.front() already sent (it is then in no share)
    size_t holes = 0;     // lost pieces still in `out`
    std::uint64_t nextSeq = 0;
    // Of the pieces not begun, by source: a few senders at a time, so a plain list.
    std::vector<Share> shares;
    Share& shareOf(std::uint64_t source) {
        for (Share& s : shares)
            if (s.source == source)
                return s;
        shares.push_back({source, 0, {}});
        return shares.back();
    }
    void dropIfEmpty(Share& share) {
        if (!share.seqs.empty())
            return;
        share = std::move(shares.back());
        shares.pop_back();
    }
    Piece& piece(std::uint64_t seq) { return out[static_cast<size_t>(seq - out.front().seq)]; }
    // Pieces lost that no notice has begun to tell yet, and the notice being sent.
    std::uint64_t lostUntold = 0;
    std::string notice;
    size_t noticeSent = 0;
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
    bool waiting() const {
        return !out.empty() || lostUntold > 0 || !notice.empty() || tlsOutSent < tlsOut.size();
    }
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
    ListenSocket wsListener; // fd -1: no WebSocket port
    Fd wakeRead, wakeWrite;
    std::thread thread;
    std::atomic<bool> running{false};
    std::vector<std::unique_ptr<Conn>> conns;
    size_t live = 0;                                    // connections not closed
    std::unordered_map<std::string, Address> addresses; // element addresses stay put
    std::unordered_map<std::string, Address> remotes;   // senders of other nodes
    std::uint64_t nextSource = 1;
    std::string readBuf, filtered, wsText;
    std::vector<WsEvent> wsEvents;
    std::mutex busMutex; // the hook and the inbox of text from other relays
    AcceptedHook accepted;
    std::vector<std::pair<std::string, std::string>> inbox;
    std::uint64_t lostThisRound = 0;
    std::int64_t lastForgetMs = 0;
    SslCtxPtr tls; // null: clear text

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
    void acceptAll(const ListenSocket& from, bool ws);
    void readUpgrade(Conn& c);
    void wsInput(Conn& c, std::string_view bytes);
    void closeWs(Conn& c, std::string frame);
    void linger(Conn& c, std::int64_t sentMs);
    void accept(Conn& c, const std::string& text);
    void enqueueControl(Conn& c, std::string bytes);
    bool trusted(const std::string& peer) const;
    bool admit(Conn& c, const std::string& address);
    void advance(Conn& c);
    void drop(Conn& c, const std::string& why);
    ssize_t receive(Conn& c, char* data, size_t size);
    int writeTls(Conn& c);
    bool makeRoom();
    void close(Conn& c);
    void refill(Conn& c, std::int64_t now);
    double allowance(const Conn& c) const;
    void readFrom(Conn& c);
    void fromOtherNode(const std::string& source, const std::string& text);
    void relay(const std::string& text, std::uint64_t source);
    void enqueue(Conn& c, const std::shared_ptr<const std::string>& text, std::uint64_t source);
    void loseOne(Conn& c);
    void flush(Conn& c);
    void checkTimes();
    void removeDead();
    void forget(std::unordered_map<std::string, Address>& map, std::int64_t now);
};

ChatRelay::ChatRelay(ChatConfig config, Clock clock) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->clock = std::move(clock);
    if (impl_->config.tls.enabled())
        impl_->tls = makeServerTlsContext(impl_->config.tls);
}

ChatRelay::~ChatRelay() {
    stop();
}

int ChatRelay::bind() {
    Impl& m = *impl_;
    m.listener = listenOn("chat", m.config.host, m.config.port);
    if (m.config.wsPort >= 0)
        m.wsListener = listenOn("chat over WebSocket", m.config.wsHost, m.config.wsPort);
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
    m.live = 0;
    m.addresses.clear();
    m.remotes.clear();
    m.listener.fd.reset();
    m.wsListener.fd.reset();
}

int ChatRelay::wsPort() const {
    return impl_->wsListener.fd.get() < 0 ? -1 : impl_->wsListener.port;
}

void ChatRelay::wake() {
    char byte = 1;
    [[maybe_unused]] ssize_t w = ::write(impl_->wakeWrite.get(), &byte, 1);
}

void ChatRelay::onAccepted(AcceptedHook hook) {
    std::lock_guard lock(impl_->busMutex);
    impl_->accepted = std::move(hook);
}

void ChatRelay::deliver(std::string source, std::string text) {
    std::vector<std::pair<std::string, std::string>> one;
    one.emplace_back(std::move(source), std::move(text));
    deliver(std::move(one));
}

void ChatRelay::deliver(std::vector<std::pair<std::string, std::string>> pieces) {
    {
        std::lock_guard lock(impl_->busMutex);
        for (auto& piece : pieces)
            impl_->inbox.push_back(std::move(piece));
    }
    wake();
}

size_t ChatRelay::maxPiece() const {
    // A read, with what the filter held back from the read before (a tag's start, part of a
    // character), every byte of it escaped at worst ("<" is four).
    return 4 * (impl_->config.maxRead + ChatMarkupFilter::kMaxTag + 4);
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
        fds.push_back({wsListener.fd.get(), POLLIN, 0}); // a negative fd is passed over
        std::uint64_t newlyPaused = 0;
        size_t paused = 0;
        bool pending = false;
        for (auto& c : conns) {
            if (c->stage != Conn::Stage::open) {
                // Its header or handshake: read as it comes, whatever the rates.
                fds.push_back({c->fd.get(),
                               static_cast<short>(POLLIN | (c->tlsWantsWrite ? POLLOUT : 0)), 0});
                continue;
            }
            if (c->closing) { // its close frame to write, then what the peer still sends to drop
                fds.push_back({c->fd.get(),
                               static_cast<short>(c->lingering   ? POLLIN
                                                  : c->waiting() ? POLLOUT
                                                                 : 0),
                               0});
                continue;
            }
            refill(*c, now);
            bool mayRead = c->reads.tokens >= 1.0 && allowance(*c) >= 1.0;
            if (!mayRead && !c->paused)
                ++newlyPaused;
            if (!mayRead)
                ++paused;
            c->paused = !mayRead;
            c->tlsPending = mayRead && c->tls && SSL_has_pending(c->tls.get()) == 1;
            pending = pending || c->tlsPending;
            // A paused connection is not read: its bytes wait in the kernel, and its sender's
            // socket fills, until it may send again.
            short events =
                static_cast<short>((mayRead ? POLLIN : 0) | (c->waiting() ? POLLOUT : 0));
            fds.push_back({c->fd.get(), events, 0});
        }
        publish([newlyPaused, paused, now](ChatStats& s) {
            s.throttled += newlyPaused;
            s.paused = paused;
            s.clockMs = now;
        });
        if (::poll(fds.data(), fds.size(), pending ? 0 : kTickMs) < 0) {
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
            acceptAll(listener, false);
        if (fds[2].revents & POLLIN)
            acceptAll(wsListener, true);
        std::vector<std::pair<std::string, std::string>> delivered;
        {
            std::lock_guard lock(busMutex);
            delivered.swap(inbox);
        }
        for (const auto& [source, text] : delivered)
            fromOtherNode(source, text);
        // Only the connections that were polled; new ones come next round.
        constexpr size_t kFixed = 3;
        size_t polled = fds.size() - kFixed;
        for (size_t i = 0; i < polled && i < conns.size(); ++i) {
            Conn& c = *conns[i];
            short ev = fds[i + kFixed].revents;
            if (c.dead)
                continue;
            if (c.stage != Conn::Stage::open) {
                if (ev)
                    advance(c);
                continue;
            }
            if (ev & (POLLERR | POLLNVAL)) {
                close(c);
                continue;
            }
            if (c.closing) {
                if (c.lingering && ev)
                    linger(c, 0);
                continue;
            }
            if (((ev & (POLLIN | POLLHUP)) || c.tlsPending) && !c.paused)
                readFrom(c);
            else if ((ev & POLLHUP) && c.paused)
                close(c); // gone both ways: it can neither send nor read any more
        }
        // What readers lost this round is told before anything of the round is written, so that
        // whoever gets the round's text may know it.
        if (lostThisRound) {
            publish([n = lostThisRound](ChatStats& s) { s.lost += n; });
            lostThisRound = 0;
        }
        // The time of the writes, read before them: a peer that has its close frame may move a
        // driven clock on at once, and the wait after the frame starts when the frame went out.
        const std::int64_t writtenMs = clock();
        for (auto& c : conns) {
            if (!c->dead && c->waiting())
                flush(*c);
            if (!c->dead && c->closing && !c->lingering && !c->waiting())
                linger(*c, writtenMs);
        }
        checkTimes();
        removeDead();
    }
}

void ChatRelay::Impl::close(Conn& c) {
    if (c.dead)
        return;
    c.dead = true;
    if (c.slot)
        --c.slot->connections;
    --live;
}

// Closed before it could chat, said on the log (an operator can tell a misconfigured balancer or
// a client of the wrong kind from a fault).
void ChatRelay::Impl::drop(Conn& c, const std::string& why) {
    std::cerr << "varnok-server: chat: closed the connection from " << c.peer
              << (c.peer != c.address && c.slot ? " (for " + c.address + ")" : std::string())
              << ": " << why << "\n";
    close(c);
    publish([](ChatStats& s) { ++s.badStarts; });
}

bool ChatRelay::Impl::trusted(const std::string& peer) const {
    return std::find(config.trustedProxies.begin(), config.trustedProxies.end(), peer) !=
           config.trustedProxies.end();
}

// Its address is known: it takes its place among the address's connections (false when the
// address has all it may have), and its handshake is next, or the chat.
bool ChatRelay::Impl::admit(Conn& c, const std::string& address) {
    auto known = addresses.find(address);
    if (known != addresses.end() && known->second.connections >= config.perAddress)
        return false;
    std::int64_t now = clock();
    auto [it, fresh] = addresses.try_emplace(address);
    if (fresh)
        it->second = {nextSource++, 0, {config.addressBurstBytes, now}};
    ++it->second.connections;
    c.address = address;
    c.slot = &it->second;
    c.reads = {config.burst, now};
    c.bytes = {config.burstBytes, now};
    c.lastHeardMs = c.stallFromMs = now;
    c.stage = Conn::Stage::open;
    if (c.ws) {
        c.upgrade = std::make_unique<WsHandshake>(config.wsMaxUpgrade);
        c.stage = Conn::Stage::upgrade;
    }
    if (tls) {
        c.tls.reset(SSL_new(tls.get()));
        if (!c.tls || SSL_set_fd(c.tls.get(), c.fd.get()) != 1) {
            drop(c, "TLS could not start on it: " + takeTlsErrors("out of memory"));
            return true;
        }
        SSL_set_accept_state(c.tls.get());
        c.stage = Conn::Stage::handshake;
    }
    return true;
}

// The PROXY header of a connection from a balancer, then its TLS handshake, as far as the bytes
// that came allow.
void ChatRelay::Impl::advance(Conn& c) {
    while (c.stage == Conn::Stage::proxy) {
        char buf[512];
        size_t want = std::min(c.proxy.want(), sizeof buf);
        ssize_t n = ::recv(c.fd.get(), buf, want, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            drop(c, "it left before its PROXY header was whole");
            return;
        }
        ProxyHeaderReader::State state =
            c.proxy.feed(std::string_view(buf, static_cast<size_t>(n)));
        if (state == ProxyHeaderReader::State::bad) {
            drop(c, "a malformed PROXY header from the trusted proxy: " + c.proxy.error());
            return;
        }
        if (state == ProxyHeaderReader::State::more)
            continue;
        const auto& source = c.proxy.source();
        std::string address =
            source ? clientAddressKey(reinterpret_cast<const sockaddr*>(&*source)) : c.address;
        if (!admit(c, address)) {
            drop(c, "its client " + address + " holds all the connections one address may");
            publish([](ChatStats& s) { ++s.refused; });
            return;
        }
    }
    if (c.stage == Conn::Stage::upgrade)
        readUpgrade(c);
    if (c.stage != Conn::Stage::handshake)
        return;
    if (!c.judged) { // a PROXY header where a handshake is due: a balancer nobody trusts
        char first[6];
        ssize_t n = ::recv(c.fd.get(), first, sizeof first, MSG_PEEK);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n > 0 && looksLikeProxyHeader(std::string_view(first, static_cast<size_t>(n)))) {
            drop(c, "a PROXY header from a peer that is not a trusted proxy");
            return;
        }
        c.judged = n >= static_cast<ssize_t>(sizeof first) || (n > 0 && first[0] == 0x16);
    }
    ERR_clear_error();
    int rc = SSL_do_handshake(c.tls.get());
    if (rc == 1) {
        c.stage = c.ws ? Conn::Stage::upgrade : Conn::Stage::open;
        c.tlsWantsWrite = false;
        if (c.ws) // the request may have come with the handshake's last bytes
            readUpgrade(c);
        return;
    }
    int e = SSL_get_error(c.tls.get(), rc);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        c.tlsWantsWrite = e == SSL_ERROR_WANT_WRITE;
        return;
    }
    drop(c, "its TLS handshake failed (" +
                takeTlsErrors(e == SSL_ERROR_SYSCALL || e == SSL_ERROR_ZERO_RETURN
                                  ? "the peer closed the connection"
                                  : "error " + std::to_string(e)) +
                ")");
}

// A read of the chat: recv, or SSL_read on a TLS connection; -1 with errno EAGAIN when nothing
// may be read now, 0 when the peer left (or its TLS failed).
ssize_t ChatRelay::Impl::receive(Conn& c, char* data, size_t size) {
    if (!c.tls)
        return ::recv(c.fd.get(), data, size, 0);
    ERR_clear_error();
    size_t got = 0;
    int rc = SSL_read_ex(c.tls.get(), data, size, &got);
    if (rc == 1)
        return static_cast<ssize_t>(got);
    int e = SSL_get_error(c.tls.get(), rc);
    ERR_clear_error();
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        errno = EAGAIN;
        return -1;
    }
    return 0;
}

// Writes what was handed to TLS: 1 when all of it went, 0 when the socket is full, -1 when the
// connection failed.
int ChatRelay::Impl::writeTls(Conn& c) {
    while (c.tlsOutSent < c.tlsOut.size()) {
        ERR_clear_error();
        size_t wrote = 0;
        int rc = SSL_write_ex(c.tls.get(), c.tlsOut.data() + c.tlsOutSent,
                              c.tlsOut.size() - c.tlsOutSent, &wrote);
        if (rc != 1) {
            int e = SSL_get_error(c.tls.get(), rc);
            ERR_clear_error();
            return e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ ? 0 : -1;
        }
        c.tlsOutSent += wrote;
    }
    c.tlsOut.clear();
    c.tlsOutSent = 0;
    return 1;
}

// The relay is full: the connection silent longest of the address with most connections is
// closed to make room. False when there is none to close.
bool ChatRelay::Impl::makeRoom() {
    // A balancer's connection whose header has not come yet counts as an address of its own.
    auto held = [](const Conn& c) { return c.slot ? c.slot->connections : size_t{1}; };
    Conn* victim = nullptr;
    for (auto& c : conns) {
        if (c->dead)
            continue;
        if (!victim || held(*c) > held(*victim) ||
            (held(*c) == held(*victim) && c->lastHeardMs < victim->lastHeardMs))
            victim = c.get();
    }
    if (!victim)
        return false;
    std::cerr << "varnok-server: chat: the relay is full: closed the connection from "
              << victim->address << " (" << held(*victim) << " connections, silent for "
              << (clock() - victim->lastHeardMs) / 1000 << " s) to make room\n";
    close(*victim);
    publish([](ChatStats& s) { ++s.evicted; });
    return true;
}

void ChatRelay::Impl::acceptAll(const ListenSocket& from, bool ws) {
    for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(from.fd.get(), reinterpret_cast<sockaddr*>(&addr), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Fd owned(fd);
        const auto* sa = reinterpret_cast<const sockaddr*>(&addr);
        std::string address = clientAddressKey(sa);
        std::string peer = exactAddress(sa);
        // A balancer's connection counts against its client's address once its header named
        // it; until then only against the relay's connections in all.
        bool viaProxy = trusted(peer);
        auto known = addresses.find(address);
        size_t held = viaProxy || known == addresses.end() ? 0 : known->second.connections;
        if (held >= config.perAddress || (live >= config.maxConnections && !makeRoom())) {
            publish([](ChatStats& s) { ++s.refused; });
            continue; // closed on leaving the scope
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (config.sendBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &config.sendBuffer, sizeof config.sendBuffer);
        auto c = std::make_unique<Conn>();
        c->fd = std::move(owned);
        c->peer = peer;
        c->address = address;
        c->ws = ws;
        c->openedMs = c->lastHeardMs = c->stallFromMs = clock();
        if (viaProxy)
            c->stage = Conn::Stage::proxy;
        else
            admit(*c, address);
        conns.push_back(std::move(c));
        ++live;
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
    // Another connection of its address read earlier in this round may have spent it all: then
    // this one is not read either (it is paused from the next round on), or each connection of
    // a flooding address would get a read past the address's limit every round, and every reader
    // a piece for it.
    double may = allowance(c);
    if (may < 1.0)
        return;
    size_t want =
        std::max<size_t>(1, std::min(config.maxRead, static_cast<size_t>(std::min(may, 1e12))));
    readBuf.resize(want);
    ssize_t n = receive(c, readBuf.data(), readBuf.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n > 0 && !c.spoke && !c.ws &&
        looksLikeProxyHeader(std::string_view(readBuf.data(), static_cast<size_t>(n)))) {
        drop(c, c.peer == c.address ? "a PROXY header from a peer that is not a trusted proxy"
                                    : "a PROXY header from a client behind the trusted proxy");
        return;
    }
    filtered.clear();
    if (n <= 0) {
        // The sender left: what it still held goes out as it is (of a WebSocket, only whole
        // messages count).
        if (!c.ws)
            c.filter.finish(filtered);
        close(c);
    } else {
        c.reads.tokens -= 1.0;
        c.spoke = true;
        c.lastHeardMs = clock();
        if (c.ws) {
            wsInput(c, std::string_view(readBuf.data(), static_cast<size_t>(n)));
            return;
        }
        c.filter.feed(std::string_view(readBuf.data(), static_cast<size_t>(n)), filtered);
    }
    if (!filtered.empty())
        accept(c, filtered);
}

// Text the relay took from one of its connections: paid for, fanned out, handed to the bus.
void ChatRelay::Impl::accept(Conn& c, const std::string& text) {
    auto cost = static_cast<double>(text.size());
    c.bytes.tokens -= cost;
    c.slot->bytes.tokens -= cost;
    relay(text, c.slot->id);
    {
        std::lock_guard lock(busMutex);
        if (accepted)
            accepted(c.address, text);
    }
    publish([](ChatStats& s) { ++s.relayed; });
}

// The upgrade of a WebSocket connection, as far as what came allows. Its answer is the first
// thing queued for it; a bad one is answered with its HTTP error and the connection then closed.
void ChatRelay::Impl::readUpgrade(Conn& c) {
    while (c.stage == Conn::Stage::upgrade) {
        char buf[4096];
        ssize_t n = receive(c, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            if (!c.upgradeJudged) { // it sent nothing: a balancer's health check
                close(c);
                return;
            }
            drop(c, "it left before its WebSocket upgrade was whole");
            return;
        }
        std::string_view got(buf, static_cast<size_t>(n));
        if (!c.upgradeJudged) {
            c.upgradeJudged = true;
            if (looksLikeProxyHeader(got)) {
                drop(c, c.peer == c.address
                            ? "a PROXY header from a peer that is not a trusted proxy"
                            : "a PROXY header from a client behind the trusted proxy");
                return;
            }
        }
        WsHandshake::State state = c.upgrade->feed(got);
        if (state == WsHandshake::State::more)
            continue;
        c.stage = Conn::Stage::open;
        enqueueControl(c, c.upgrade->response());
        if (state == WsHandshake::State::bad) {
            std::cerr << "varnok-server: chat: closed the connection from " << c.address
                      << ": a bad WebSocket upgrade (" << c.upgrade->error() << ")\n";
            c.closing = true;
            c.upgrade.reset();
            publish([](ChatStats& s) { ++s.badStarts; });
            return;
        }
        c.frames = std::make_unique<WsFrameReader>(config.wsMaxMessage);
        std::string rest = c.upgrade->takeRest();
        c.upgrade.reset();
        if (!rest.empty()) { // frames the client sent at once, within the upgrade's bound
            c.spoke = true;
            wsInput(c, rest);
        }
    }
}

// What a WebSocket connection sent: its text messages are relayed as the text of one read of the
// TCP chat (a line longer than a read goes in pieces of a read each), a ping is answered, a
// close or a bad frame ends it.
void ChatRelay::Impl::wsInput(Conn& c, std::string_view bytes) {
    wsEvents.clear();
    wsText.clear();
    c.frames->feed(bytes, wsEvents);
    std::string end; // its last frame, when it ends
    for (WsEvent& e : wsEvents) {
        switch (e.kind) {
        case WsEvent::Kind::text:
            wsText += e.payload;
            break;
        case WsEvent::Kind::ping: {
            std::string pong = wsFrame(kWsPong, e.payload);
            // Paid for as text is, so that pings cannot fill its queue faster than text could.
            auto cost = static_cast<double>(pong.size());
            c.bytes.tokens -= cost;
            c.slot->bytes.tokens -= cost;
            enqueueControl(c, std::move(pong));
            break;
        }
        case WsEvent::Kind::pong:
            break;
        case WsEvent::Kind::close: // answered with its own code, as the protocol has it
            end = e.code ? wsCloseFrame(e.code) : wsFrame(kWsClose, {});
            break;
        case WsEvent::Kind::bad:
            std::cerr << "varnok-server: chat: closed the connection from " << c.address << ": "
                      << e.error << " (WebSocket close code " << e.code << ")\n";
            publish([](ChatStats& s) { ++s.badFrames; });
            end = wsCloseFrame(e.code, e.error);
            break;
        }
    }
    for (size_t at = 0; at < wsText.size(); at += config.maxRead) {
        filtered.clear();
        size_t take = std::min(config.maxRead, wsText.size() - at);
        c.filter.feed(std::string_view(wsText).substr(at, take), filtered);
        if (at + take == wsText.size())
            c.filter.finish(filtered); // a message is a whole line
        if (!filtered.empty())
            accept(c, filtered);
    }
    if (!end.empty())
        closeWs(c, std::move(end));
}

// Its last frame is queued; nothing more is read from it or relayed to it.
void ChatRelay::Impl::closeWs(Conn& c, std::string frame) {
    enqueueControl(c, std::move(frame));
    c.closing = true;
}

// Its close frame (or the answer to a bad upgrade) went out: its side is shut, and what the peer
// still sends is read and dropped until the peer closes, so that the kernel does not answer those
// bytes with a reset that could lose the close frame on its way.
void ChatRelay::Impl::linger(Conn& c, std::int64_t sentMs) {
    if (!c.lingering) {
        c.lingering = true;
        c.lingerFromMs = sentMs;
        if (c.tls)
            SSL_shutdown(c.tls.get());
        ::shutdown(c.fd.get(), SHUT_WR);
        ERR_clear_error();
    }
    readBuf.resize(config.maxRead);
    ssize_t n = receive(c, readBuf.data(), readBuf.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0)
        close(c);
}

void ChatRelay::Impl::enqueueControl(Conn& c, std::string bytes) {
    if (!c.waiting()) {
        c.stallFromMs = clock();
        c.takenSince = 0;
    }
    c.outBytes += bytes.size();
    c.out.push_back({std::make_shared<const std::string>(std::move(bytes)), 0, c.nextSeq++, true});
}

// A piece another relay accepted (the bus filtered it and bounded its size): held to the byte
// rate of one address here too, so that what reaches the readers of this relay from one address
// on another node is no more than it would be from here. A piece over the rate is dropped: the
// bus cannot be paused the way a connection is.
void ChatRelay::Impl::fromOtherNode(const std::string& source, const std::string& text) {
    std::int64_t now = clock();
    auto [it, fresh] = remotes.try_emplace(source);
    Address& a = it->second;
    if (fresh)
        a = {nextSource++, 0, {config.addressBurstBytes, now}};
    a.bytes.refill(now, config.addressBytesPerSecond, config.addressBurstBytes);
    if (a.bytes.tokens < 1.0) {
        publish([](ChatStats& s) { ++s.remoteHeld; });
        return;
    }
    a.bytes.tokens -= static_cast<double>(text.size());
    relay(text, a.id);
}

void ChatRelay::Impl::relay(const std::string& text, std::uint64_t source) {
    // Only queued here: each connection is written once per round, after every read of the
    // round, so a burst of lines costs one send per connection instead of one per line. The text
    // is shared by every queue.
    auto piece = std::make_shared<const std::string>(text);
    std::shared_ptr<const std::string> frame; // for the WebSocket readers, made once
    for (auto& c : conns) {
        if (c->dead || c->stage != Conn::Stage::open || c->closing)
            continue;
        if (c->ws && !frame)
            frame = std::make_shared<const std::string>(wsTextFrame(text));
        enqueue(*c, c->ws ? frame : piece, source);
    }
}

void ChatRelay::Impl::enqueue(Conn& c, const std::shared_ptr<const std::string>& text,
                              std::uint64_t source) {
    if (!c.waiting()) { // it was up to date until now
        c.stallFromMs = clock();
        c.takenSince = 0;
    }
    std::uint64_t seq = c.nextSeq++;
    c.out.push_back({text, source, seq});
    c.outBytes += text->size();
    Share& share = c.shareOf(source);
    share.bytes += text->size();
    share.seqs.push_back(seq);
    // Too far behind: pieces it has not begun to get go, and a notice tells how many.
    while (c.outBytes > config.maxOutBuffer && !c.shares.empty())
        loseOne(c);
}

// The oldest piece of the source with most bytes waiting goes, so that the queue is shared fairly
// between the senders: one who sends little loses nothing to one who floods.
void ChatRelay::Impl::loseOne(Conn& c) {
    Share* most = &c.shares.front();
    for (Share& s : c.shares)
        if (s.bytes > most->bytes)
            most = &s;
    Piece& lost = c.piece(most->seqs.front());
    size_t size = lost.size();
    lost.text.reset();
    c.outBytes -= size;
    most->bytes -= size;
    most->seqs.pop_front();
    c.dropIfEmpty(*most);
    ++c.holes;
    ++c.lostUntold;
    ++lostThisRound;
    // The places of lost pieces are cleared out once they are half the queue, and the pieces
    // numbered again.
    if (c.holes > 64 && c.holes * 2 > c.out.size()) {
        size_t keep = c.frontSent > 0 ? 1 : 0;
        c.out.erase(std::remove_if(c.out.begin() + static_cast<std::ptrdiff_t>(keep), c.out.end(),
                                   [](const Piece& p) { return !p.text; }),
                    c.out.end());
        c.holes = 0;
        for (Share& share : c.shares)
            share.seqs.clear();
        std::uint64_t seq = c.out.empty() ? 0 : c.out.front().seq;
        for (size_t i = 0; i < c.out.size(); ++i, ++seq) {
            c.out[i].seq = seq;
            if (i >= keep && !c.out[i].control)
                c.shareOf(c.out[i].source).seqs.push_back(seq);
        }
        c.nextSeq = seq;
    }
}

void ChatRelay::Impl::flush(Conn& c) {
    for (;;) {
        // What TLS has been given goes first, as the kernel's buffer would.
        if (c.tls && c.tlsOutSent < c.tlsOut.size()) {
            int wrote = writeTls(c);
            if (wrote < 0)
                close(c);
            if (wrote <= 0)
                return;
        }
        // Places of lost pieces at the front are passed.
        while (c.frontSent == 0 && !c.out.empty() && !c.out.front().text) {
            c.out.pop_front();
            --c.holes;
        }
        // The order: the rest of a piece it has begun to get, then the notice of what it lost,
        // then the pieces that wait.
        std::string fresh;
        if (c.notice.empty() && c.lostUntold > 0)
            fresh = c.ws ? wsTextFrame(chatLostNotice(c.lostUntold)) : chatLostNotice(c.lostUntold);
        const std::string& notice = c.notice.empty() ? fresh : c.notice;
        iovec iov[kPiecesPerSend];
        size_t count = 0;
        size_t i = 0;
        if (c.frontSent > 0) {
            const std::string& t = *c.out.front().text;
            iov[count++] = {const_cast<char*>(t.data() + c.frontSent), t.size() - c.frontSent};
            i = 1;
        }
        if (!notice.empty())
            iov[count++] = {const_cast<char*>(notice.data() + c.noticeSent),
                            notice.size() - c.noticeSent};
        for (; i < c.out.size() && count < kPiecesPerSend; ++i)
            if (const auto& t = c.out[i].text)
                iov[count++] = {const_cast<char*>(t->data()), t->size()};
        if (count == 0)
            return;
        ssize_t n = 0;
        if (c.tls) {
            // Handed to TLS a record at a time and counted as sent, as the kernel takes bytes.
            for (size_t k = 0; k < count && c.tlsOut.size() < kTlsChunk; ++k)
                c.tlsOut.append(static_cast<const char*>(iov[k].iov_base),
                                std::min(iov[k].iov_len, kTlsChunk - c.tlsOut.size()));
            n = static_cast<ssize_t>(c.tlsOut.size());
        } else {
            msghdr msg{};
            msg.msg_iov = iov;
            msg.msg_iovlen = count;
            n = ::sendmsg(c.fd.get(), &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(c);
            return;
        }
        auto sent = static_cast<size_t>(n);
        c.takenSince += sent;
        if (c.frontSent > 0) {
            Piece& p = c.out.front();
            size_t now = std::min(p.size() - c.frontSent, sent);
            sent -= now;
            c.frontSent += now;
            c.outBytes -= now;
            if (c.frontSent < p.size())
                continue;
            c.out.pop_front();
            c.frontSent = 0;
        }
        if (!notice.empty() && sent > 0) {
            if (c.notice.empty()) { // begun now: later losses go into the next notice
                c.notice = notice;
                c.lostUntold = 0;
            }
            size_t now = std::min(c.notice.size() - c.noticeSent, sent);
            sent -= now;
            c.noticeSent += now;
            if (c.noticeSent < c.notice.size())
                continue;
            c.notice.clear();
            c.noticeSent = 0;
        }
        while (sent > 0 && !c.out.empty()) {
            Piece& p = c.out.front();
            if (!p.text) {
                c.out.pop_front();
                --c.holes;
                continue;
            }
            if (c.frontSent == 0 && !p.control) { // begun: no longer one that may be lost
                Share& share = c.shareOf(p.source);
                share.bytes -= p.size();
                share.seqs.pop_front();
                c.dropIfEmpty(share);
            }
            size_t now = std::min(p.size() - c.frontSent, sent);
            sent -= now;
            c.frontSent += now;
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
        if (c->lingering) { // its peer had its time to close
            if (now - c->lingerFromMs > config.wsCloseWaitMs)
                close(*c);
            continue;
        }
        bool quiet =
            !c->closing && (c->spoke ? config.idleMs > 0 && now - c->lastHeardMs > config.idleMs
                                     : config.greetMs > 0 && now - c->openedMs > config.greetMs);
        // Said on the server's log, so that an operator can tell a player's lost connection
        // from a fault: the client shows only that the connection was closed.
        if (quiet) {
            close(*c);
            ++silent;
            const char* what = c->stage == Conn::Stage::proxy ? ": no whole PROXY header in "
                               : c->stage == Conn::Stage::handshake
                                   ? ": its TLS handshake did not finish in "
                               : c->stage == Conn::Stage::upgrade
                                   ? ": its WebSocket upgrade did not come whole in "
                               : c->spoke ? ": silent for "
                                          : ": it said nothing for ";
            std::cerr << "varnok-server: chat: closed the connection from " << c->address << what
                      << (now - (c->spoke ? c->lastHeardMs : c->openedMs)) / 1000 << " s\n";
        } else if (c->waiting() && config.stallMs > 0 && now - c->stallFromMs > config.stallMs) {
            // Text has waited for it a whole stall period. A reader that took a fair amount
            // meanwhile is only slow and starts a new period; one that took next to nothing
            // (a peer that does not read; its kernel may still take a few bytes now and then) is
            // closed.
            if (c->takenSince >= config.stallBytes) {
                c->stallFromMs = now;
                c->takenSince = 0;
                continue;
            }
            close(*c);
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

// An address without connections (or a sender of another node) is forgotten once its allowance
// is whole again: until then it is kept, so that reconnecting buys no fresh burst.
void ChatRelay::Impl::forget(std::unordered_map<std::string, Address>& map, std::int64_t now) {
    for (auto it = map.begin(); it != map.end();) {
        Address& a = it->second;
        if (a.connections == 0) {
            a.bytes.refill(now, config.addressBytesPerSecond, config.addressBurstBytes);
            if (a.bytes.tokens >= config.addressBurstBytes) {
                it = map.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void ChatRelay::Impl::removeDead() {
    auto before = conns.size();
    conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c->dead; }),
                conns.end());
    // Looked at about once a second, and whenever a connection left.
    std::int64_t now = clock();
    if (before == conns.size() && now - lastForgetMs < 1000 && now >= lastForgetMs)
        return;
    lastForgetMs = now;
    forget(addresses, now);
    forget(remotes, now);
    if (before != conns.size())
        publish([](ChatStats&) {});
}

} // namespace server
