/*
 * Carries one client connection at a time from name lookup to close, driven by a state value and
 * one descriptor watch on the loop. connect() resolves on a detached thread, whose result is
 * posted back and tried address by address. onIo() then moves the attempt through the optional TLS
 * handshake to Connected, and afterwards fills the input buffer and drains the output buffer.
 * Every teardown goes through shut(), which leaves the state to its caller. Listeners run inside
 * these steps and may close or reconnect the socket, so code that goes on after an event checks
 * the state again.
 */
#include "engine/net/TcpSocket.h"

#include "engine/core/WeakCall.h"
#include "engine/util/Utf8.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace engine {
namespace {

std::string errnoText(int e) {
    return std::strerror(e);
}

} // namespace

bool TcpSocket::overWebSocket() {
    return false;
}

// The socket must be owned by a shared_ptr, since connect() and the event handling call
// shared_from_this().
std::shared_ptr<TcpSocket> TcpSocket::create(Loop& loop) {
    return std::make_shared<TcpSocket>(loop);
}

TcpSocket::TcpSocket(Loop& loop) : loop_(loop) {}

TcpSocket::~TcpSocket() {
    shut();
}

void TcpSocket::connect(const std::string& host, int port) {
    // Abandons any earlier attempt or connection first. Input left from it is dropped here too, as
    // shut() keeps in_.
    shut();
    host_ = host;
    port_ = port;
    in_.clear();
    out_.clear();
    // Ports 1 to 65535 pass; 0 and 65536 are refused. The failure is posted rather than
    // dispatched, so no listener runs inside connect().
    if (port <= 0 || port > 65535) {
        state_ = State::Resolving;
        loop_.post(
            engine::weakCall(
                this, [port](TcpSocket& s) { s.fail("invalid port " + std::to_string(port)); }),
            "tcp connect");
        return;
    }
    state_ = State::Resolving;
    // Shared with the thread so that the mutex and loop pointer outlive the socket if it goes
    // while getaddrinfo() still blocks.
    resolve_ = std::make_shared<Resolve>();
    resolve_->loop = &loop_;
    std::weak_ptr<TcpSocket> weak = std::static_pointer_cast<TcpSocket>(shared_from_this());
    std::thread([job = resolve_, weak, host, port] {
        addrinfo hints{};
        // Both IPv4 and IPv6 addresses are wanted; naming the stream type keeps an address from
        // being listed once per socket type.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
        std::vector<std::string> addrs;
        std::string error;
        if (rc != 0) {
            error = "host not found: " + host + " (" + gai_strerror(rc) + ")";
        } else {
            // Each address is copied as raw sockaddr bytes, its length kept as the string's size,
            // so the system's list can be freed on this thread.
            for (addrinfo* a = res; a; a = a->ai_next)
                addrs.emplace_back(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
            ::freeaddrinfo(res);
        }
        // Held across the post: shut() takes the same lock to clear the pointer, so it either
        // stops the post or waits until it is done.
        std::lock_guard<std::mutex> lock(job->mutex);
        if (!job->loop)
            return; // the socket was closed meanwhile
        job->loop->post(
            [weak, addrs = std::move(addrs), error = std::move(error)]() mutable {
                if (auto s = weak.lock())
                    s->resolved(std::move(addrs), std::move(error));
            },
            "tcp resolved");
    }).detach();
}

void TcpSocket::resolved(std::vector<std::string> addrs, std::string error) {
    // A result posted just before close() still arrives here and is dropped because the state has
    // moved on.
    if (state_ != State::Resolving)
        return;
    resolve_.reset();
    if (!error.empty()) {
        fail(error);
        return;
    }
    addrs_ = std::move(addrs);
    state_ = State::Connecting;
    tryNext();
}

// Starts one attempt at a time. An address that fails at once is skipped within the loop; one that
// fails later comes back through onIo(), which calls this again. With two addresses, a refusal by
// the first is only remembered in lastError_, and IO_ERROR comes if the second fails as well.
void TcpSocket::tryNext() {
    while (!addrs_.empty()) {
        std::string addr = std::move(addrs_.front());
        addrs_.erase(addrs_.begin());
        auto* sa = reinterpret_cast<const sockaddr*>(addr.data());
        int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError_ = errnoText(errno);
            continue;
        }
        // Sends small writes at once instead of holding them back to be joined with later ones.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int rc = ::connect(fd, sa, static_cast<socklen_t>(addr.size()));
        if (rc != 0 && errno != EINPROGRESS) {
            lastError_ = errnoText(errno);
            ::close(fd);
            continue;
        }
        fd_ = fd;
        // Writability signals the outcome of the connect, good or bad. A connect that succeeded
        // immediately takes this path too, so CONNECT still comes on a later turn.
        watch_ =
            loop_.watchFd(fd_, POLLOUT, engine::weakCall(this, &TcpSocket::onIo), "tcp socket");
        return;
    }
    fail("connection refused: " + host_ + ":" + std::to_string(port_) +
         (lastError_.empty() ? "" : " (" + lastError_ + ")"));
}

void TcpSocket::updateWatch() {
    if (!watch_)
        return;
    // POLLOUT is asked for only while something waits to be written; an idle socket is nearly
    // always writable and would wake the loop again and again.
    short ev = POLLIN;
    if (state_ == State::Connecting || !out_.empty() || tlsWantsWrite_)
        ev |= POLLOUT;
    loop_.updateFd(watch_, ev);
}

void TcpSocket::becomeConnected() {
    state_ = State::Connected;
    // Done before the event, as a CONNECT listener may close the socket or queue and flush data,
    // which sets the watch anew.
    updateWatch();
    Event e(Event::CONNECT);
    dispatchEvent(e);
}

void TcpSocket::handshake() {
    TlsSession::Status s = tls_->handshake();
    tlsWantsWrite_ = s == TlsSession::Status::WantWrite;
    if (s == TlsSession::Status::Done) {
        becomeConnected();
        // The CONNECT listener may have closed the socket, which also destroys the session, so
        // both are checked before reading on.
        if (state_ == State::Connected && tls_ && tls_->pending())
            readTls(); // application bytes that came with the handshake's last record
        return;
    }
    if (s == TlsSession::Status::Failed) {
        fail(tls_->error() + " (" + host_ + ":" + std::to_string(port_) + ")");
        return;
    }
    updateWatch();
}

// Reads what the session has, as the clear socket does (at most kReadChunk a turn); bytes left
// decrypted inside the session are read on a later turn, since no poll event will tell of them.
void TcpSocket::readTls() {
    char buf[16384];
    std::size_t got = 0;
    bool eof = false;
    std::string error;
    while (got < kReadChunk) {
        std::size_t n = 0;
        // The request shrinks near the limit: with 60000 bytes already read, at most 5536 more are
        // taken, so the total never passes 65536.
        TlsSession::Status s = tls_->read(buf, std::min(sizeof buf, kReadChunk - got), n);
        if (s == TlsSession::Status::Done) {
            in_.append(buf, n);
            got += n;
            continue;
        }
        tlsWantsWrite_ = s == TlsSession::Status::WantWrite;
        if (s == TlsSession::Status::Closed)
            eof = true;
        else if (s == TlsSession::Status::Failed)
            error = tls_->error();
        break;
    }
    // Worked out before the event, while the session is certain to exist.
    bool more = got >= kReadChunk && tls_->pending();
    // Data goes out before an error or end is reported, so the last bytes reach the listener ahead
    // of CLOSE or IO_ERROR.
    if (got > 0) {
        Event e(SOCKET_DATA);
        dispatchEvent(e);
        if (state_ != State::Connected)
            return;
    }
    if (!error.empty()) {
        fail("connection broken: " + host_ + ":" + std::to_string(port_) + " (" + error + ")");
    } else if (eof) {
        shut();
        state_ = State::Closed;
        Event e(Event::CLOSE);
        dispatchEvent(e);
    } else {
        updateWatch();
        if (more) {
            std::weak_ptr<TcpSocket> weak = std::static_pointer_cast<TcpSocket>(shared_from_this());
            loop_.post(
                [weak] {
                    // The socket may have been closed or destroyed before this turn, so everything
                    // is checked again.
                    if (auto s = weak.lock(); s && s->state_ == State::Connected && s->tls_)
                        s->readTls();
                },
                "tls read");
        }
    }
}

void TcpSocket::onIo(short revents) {
    auto keep = shared_from_this(); // a listener may drop the last owner
    if (state_ == State::Connecting) {
        int err = 0;
        // Fetches the result of the non-blocking connect; 0 means no error is pending.
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0 && (revents & POLLOUT) && !(revents & POLLERR)) {
            if (!secure_) {
                becomeConnected();
                return;
            }
            try {
                tls_ = std::make_unique<TlsSession>(fd_, host_);
            } catch (const std::exception& e) {
                fail(e.what());
                return;
            }
            state_ = State::Handshaking;
            handshake();
            return;
        }
        lastError_ = errnoText(err ? err : ECONNREFUSED);
        loop_.unwatchFd(watch_);
        watch_ = 0;
        ::close(fd_);
        fd_ = -1;
        tryNext();
        return;
    }
    if (state_ == State::Handshaking) {
        handshake();
        return;
    }
    if (state_ != State::Connected)
        return;
    if (revents & POLLOUT)
        flush();
    // flush() may have met a broken connection and shut the socket.
    if (state_ != State::Connected)
        return;
    if (tls_) {
        // Writability counts as well, because a TLS read may itself have been waiting to send.
        if (revents & (POLLIN | POLLHUP | POLLERR | POLLOUT))
            readTls();
        return;
    }
    // Hang-up and error are handled by reading: recv() delivers what is still buffered, then
    // reports the end or the error.
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[16384];
        std::size_t got = 0;
        bool eof = false;
        int error = 0;
        while (got < kReadChunk) {
            ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, kReadChunk - got), 0);
            if (n > 0) {
                in_.append(buf, static_cast<std::size_t>(n));
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0)
                eof = true;
            else if (errno == EINTR)
                continue;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                error = errno;
            break;
        }
        if (got > 0) {
            Event e(SOCKET_DATA);
            dispatchEvent(e);
            if (state_ != State::Connected)
                return;
        }
        if (error) {
            fail("connection broken: " + host_ + ":" + std::to_string(port_) + " (" +
                 errnoText(error) + ")");
        } else if (eof) {
            shut();
            state_ = State::Closed;
            Event e(Event::CLOSE);
            dispatchEvent(e);
        }
    }
}

std::string TcpSocket::readUTFBytes() {
    // If in_ holds one letter and the first two bytes of a three-byte character, the tail is 2:
    // the letter is returned and two bytes stay.
    std::size_t tail = utf8::unfinishedTail(in_);
    std::string out = in_.substr(0, in_.size() - tail);
    in_.erase(0, in_.size() - tail);
    return out;
}

std::string TcpSocket::readBytes() {
    std::string out;
    out.swap(in_);
    return out;
}

void TcpSocket::writeBytes(std::string_view bytes) {
    if (state_ != State::Connected)
        throw std::runtime_error("the socket is not connected");
    // Checked before appending, so a refused write leaves the queue as it was.
    if (out_.size() + bytes.size() > kMaxPendingWrite)
        throw std::runtime_error("the socket's send buffer is full");
    out_.append(bytes);
}

void TcpSocket::flush() {
    if (state_ != State::Connected)
        throw std::runtime_error("the socket is not connected");
    if (tls_) {
        flushTls();
        return;
    }
    while (!out_.empty()) {
        ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // A partial send keeps the rest: of 10 bytes with 4 taken, 6 stay queued, and
            // updateWatch() asks for POLLOUT to continue from onIo().
            out_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Saved at once, since later calls may overwrite errno.
        int e = errno;
        // Reported on a later turn, as every event of the socket.
        std::weak_ptr<TcpSocket> weak = std::static_pointer_cast<TcpSocket>(shared_from_this());
        std::string text =
            "connection broken: " + host_ + ":" + std::to_string(port_) + " (" + errnoText(e) + ")";
        shut();
        state_ = State::Closed;
        loop_.post(
            [weak, text] {
                if (auto s = weak.lock()) {
                    IOErrorEvent ev(text);
                    s->dispatchEvent(ev);
                }
            },
            "tcp error");
        return;
    }
    updateWatch();
}

void TcpSocket::flushTls() {
    while (!out_.empty()) {
        std::size_t sent = 0;
        TlsSession::Status s = tls_->write(out_.data(), out_.size(), sent);
        if (s == TlsSession::Status::Done) {
            out_.erase(0, sent);
            continue;
        }
        if (s == TlsSession::Status::WantRead || s == TlsSession::Status::WantWrite)
            break;
        std::weak_ptr<TcpSocket> weak = std::static_pointer_cast<TcpSocket>(shared_from_this());
        // Built before shut(), which destroys the session holding the error text.
        std::string text = "connection broken: " + host_ + ":" + std::to_string(port_) + " (" +
                           (s == TlsSession::Status::Closed ? "closed" : tls_->error()) + ")";
        shut();
        state_ = State::Closed;
        loop_.post(
            [weak, text] {
                if (auto sock = weak.lock()) {
                    IOErrorEvent ev(text);
                    sock->dispatchEvent(ev);
                }
            },
            "tcp error");
        return;
    }
    updateWatch();
}

// Dispatches directly, as its callers already run from the loop; flush() can be called by the
// socket's user and posts its errors instead. Teardown comes first, so a listener may call
// connect() again from the event.
void TcpSocket::fail(const std::string& text) {
    shut();
    state_ = State::Closed;
    IOErrorEvent e(text);
    dispatchEvent(e);
}

// Releases whatever the current stage holds and can be repeated harmlessly. in_ is kept, so bytes
// already received can be read even after the connection has ended.
void TcpSocket::shut() {
    if (resolve_) {
        std::lock_guard<std::mutex> lock(resolve_->mutex);
        resolve_->loop = nullptr;
    }
    // Outside the lock's scope, as this may free the mutex.
    resolve_.reset();
    // The watch goes before the descriptor is closed, because the system may give the same number
    // to another file.
    if (watch_)
        loop_.unwatchFd(watch_);
    watch_ = 0;
    tls_.reset(); // before its descriptor goes
    tlsWantsWrite_ = false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    addrs_.clear();
    out_.clear();
}

void TcpSocket::close() {
    shut();
    state_ = State::Closed;
}

} // namespace engine
