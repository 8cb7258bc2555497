/*
 * Answers HTTP/1.1 requests on a loopback port from one background thread, using handlers that
 * tests register as routes. The thread polls the sockets and gathers input per connection; each
 * complete request is dispatched at once and its reply queued in a slot, and slots are sent in
 * request order. A test can hold a reply back and let it go later with release(), which wakes the
 * thread through a pipe. Routes, the request log and the counters are shared with the test's
 * threads under mutex_, while the connections belong to the server thread until it is joined.
 */
#include "tests/support/HttpTestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// The header limit applies while the blank line that ends the header has not arrived. The body
// limit is checked against the declared Content-Length, before the body is waited for.
constexpr std::size_t kMaxHeader = 64 * 1024;
constexpr std::size_t kMaxBody = 32 * 1024 * 1024;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// A carriage return is stripped only at the end. Text of nothing but spaces and tabs gives an
// empty string.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// parseOne stores header names in lower case, so lowering the argument is enough to ignore case.
// The first of several equal headers wins, and an absent header looks the same as an empty one.
std::string HttpTestRequest::header(const std::string& name) const {
    std::string n = lower(name);
    for (auto& [k, v] : headers)
        if (k == n)
            return v;
    return "";
}

// For "a=1; b=2" and the name b, the second part is trimmed to "b=2" and gives "2". The split is
// at the first equals sign, so a value may contain more of them. Cookie names, unlike header
// names, are matched with case.
std::string HttpTestRequest::cookie(const std::string& name) const {
    std::string all = header("cookie");
    std::size_t pos = 0;
    while (pos <= all.size()) {
        auto end = all.find(';', pos);
        std::string part = trim(all.substr(pos, end == std::string::npos ? end : end - pos));
        auto eq = part.find('=');
        if (eq != std::string::npos && part.substr(0, eq) == name)
            return part.substr(eq + 1);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return "";
}

HttpTestResponse HttpTestResponse::text(std::string body, int status, std::string contentType) {
    HttpTestResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.push_back({"Content-Type", std::move(contentType)});
    return r;
}

// The request is still logged, but its slot never becomes ready, so later replies on the same
// connection wait behind it for good.
HttpTestResponse HttpTestResponse::never() {
    HttpTestResponse r;
    r.mode = Mode::Never;
    return r;
}

HttpTestResponse HttpTestResponse::held(std::string body, int status) {
    HttpTestResponse r = text(std::move(body), status);
    r.mode = Mode::Held;
    return r;
}

// One accepted connection, which owns its socket: destroying the Conn closes it. Bytes not yet
// parsed wait in `in`, and serialized replies not yet taken by the socket wait in `out`.
struct HttpTestServer::Conn {
    int fd = -1;
    std::string in;
    std::string out;
    struct Slot {
        std::string bytes;
        bool ready = false;
        bool never = false;
        bool closeAfter = false;
        // The reply's number among all held ones of the server, counted from 1; it stays 0 for
        // replies that are not held.
        int heldSeq = 0;
    };
    // One slot for each request parsed, in order of arrival, since a client may send several
    // requests without waiting for replies.
    std::deque<Slot> slots;
    bool closeWhenFlushed = false;
    bool dead = false;
    ~Conn() {
        if (fd >= 0)
            ::close(fd);
    }
};

HttpTestServer::HttpTestServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("test server: no socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back for url().
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // run() accepts until there is nothing left, so a blocking listener would stall the whole
    // thread on the last accept.
    nonBlocking(listenFd_);
    if (::pipe(wakeFd_) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("test server: no pipe");
    }
    // The read end is drained until it is empty, which must not block. The write end must not
    // block a caller of wake() either; if the pipe is full, the bytes in it already wake the poll.
    nonBlocking(wakeFd_[0]);
    nonBlocking(wakeFd_[1]);
    // The thread starts last because run() uses the listener and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

// The order matters: set stop_, wake the poll so that the thread sees it without waiting for the
// timeout, and join. Only then may the connections and descriptors go, as the thread uses them
// until it ends.
HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake();
    thread_.join();
    conns_.clear();
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
}

std::string HttpTestServer::url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
}

void HttpTestServer::route(const std::string& method, const std::string& prefix, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.push_back({method, prefix, std::move(handler)});
}

void HttpTestServer::route(const std::string& method, const std::string& prefix,
                           HttpTestResponse fixed) {
    route(method, prefix, [fixed](const HttpTestRequest&) { return fixed; });
}

// Releases all replies held so far and returns how many were newly released. With 3 held in total
// and 1 released before, it returns 2 and the mark moves to 3; a reply held later gets number 4
// and waits for the next call. The sending happens afterwards on the server thread.
int HttpTestServer::release() {
    int n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = heldTotal_ - releaseRequests_;
        releaseRequests_ = heldTotal_;
    }
    wake();
    return n;
}

int HttpTestServer::heldCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldTotal_ - releaseRequests_;
}

// An empty prefix counts all logged requests. A request enters the log after its handler has
// returned, and those refused as malformed or too large are not logged.
int HttpTestServer::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const auto& r) {
        return r.target.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Returns copies, so the caller can read them while the server thread goes on logging.
std::vector<HttpTestRequest> HttpTestServer::requests(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HttpTestRequest> out;
    for (auto& r : log_)
        if (r.target.compare(0, prefix.size(), prefix) == 0)
            out.push_back(r);
    return out;
}

int HttpTestServer::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

void HttpTestServer::wake() {
    char c = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_[1], &c, 1);
}

// Picks the route with the longest matching prefix; an empty method matches every method. The
// handler is copied and called after the lock is released, so it may itself call route() or
// count(), which take the same mutex. It runs on the server thread, and a slow one delays every
// connection.
HttpTestResponse HttpTestServer::dispatch(const HttpTestRequest& r) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t best = 0;
        bool found = false;
        for (auto& route : routes_) {
            if (!route.method.empty() && route.method != r.method)
                continue;
            if (r.target.compare(0, route.prefix.size(), route.prefix) != 0)
                continue;
            // For /a/b/c, a route /a/b beats /a whichever was added first. Between equal prefixes
            // the later one wins, so a test can replace a route by adding it again.
            if (!found || route.prefix.size() >= best) {
                best = route.prefix.size();
                handler = route.handler;
                found = true;
            }
        }
    }
    if (!handler)
        return HttpTestResponse::text("no route for " + r.target, 404);
    try {
        return handler(r);
    } catch (const std::exception& e) {
        return HttpTestResponse::text(std::string("handler failed: ") + e.what(), 500);
    }
}

std::string HttpTestServer::serialize(const HttpTestResponse& r) {
    std::string s = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    for (auto& [k, v] : r.headers)
        s += k + ": " + v + "\r\n";
    // Without a length the client can tell the end of the body only by the connection closing;
    // parseOne marks such a reply closeAfter to match.
    if (r.sendLength)
        s += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    else
        s += "Connection: close\r\n";
    s += "\r\n";
    s += r.body;
    return s;
}

// Parses one complete request from the connection's input, if there is one.
bool HttpTestServer::parseOne(Conn& c) {
    auto end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (c.in.size() > kMaxHeader) {
            // The values after the bytes are ready, never, closeAfter and heldSeq. The connection
            // closes after this reply because the start of a next request cannot be known.
            c.slots.push_back(
                {serialize(HttpTestResponse::text("header too large", 400)), true, false, true, 0});
            c.in.clear();
        }
        return false;
    }
    HttpTestRequest r;
    std::string head = c.in.substr(0, end);
    std::size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    auto sp1 = first.find(' ');
    // Searching from the end keeps a target with spaces whole: "GET /a b HTTP/1.1" gives "/a b".
    // With a single space both searches meet at the same place, and the line is refused.
    auto sp2 = first.rfind(' ');
    bool bad = sp1 == std::string::npos || sp2 == sp1;
    if (!bad) {
        r.method = first.substr(0, sp1);
        r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        r.version = first.substr(sp2 + 1);
    }
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        auto e = head.find("\r\n", pos);
        std::string line = head.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        auto colon = line.find(':');
        // Splitting at the first colon keeps later ones in the value, as in a Host with a port.
        // Lines without a colon are skipped.
        if (colon != std::string::npos)
            r.headers.push_back({lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1))});
        if (e == std::string::npos)
            break;
        pos = e + 2;
    }
    std::size_t length = 0;
    std::string cl = r.header("content-length");
    if (!cl.empty()) {
        try {
            // stoul throws when the text does not begin with a number or the number does not fit.
            length = std::stoul(cl);
        } catch (...) {
            bad = true;
        }
    }
    if (bad || length > kMaxBody) {
        c.slots.push_back({serialize(HttpTestResponse::text("bad request", bad ? 400 : 413)), true,
                           false, true, 0});
        c.in.clear();
        return false;
    }
    // Nothing has been consumed yet, so the same header is parsed again when more bytes arrive.
    // The 4 is the length of the blank-line mark.
    if (c.in.size() < end + 4 + length)
        return false; // body not complete yet
    r.body = c.in.substr(end + 4, length);
    // Bytes after the body stay in the input as the start of the next request, which handle's loop
    // tries to parse straight away.
    c.in.erase(0, end + 4 + length);

    HttpTestResponse res = dispatch(r);
    Conn::Slot slot;
    slot.bytes = serialize(res);
    slot.closeAfter = !res.sendLength || lower(r.header("connection")) == "close";
    {
        // The request is counted together with its place among the held ones, so that a test that
        // has seen it counted and releases the held replies always releases this one too.
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(r);
        if (res.mode == HttpTestResponse::Mode::Answer)
            slot.ready = true;
        else if (res.mode == HttpTestResponse::Mode::Never)
            slot.never = true;
        else
            slot.heldSeq = ++heldTotal_;
    }
    c.slots.push_back(std::move(slot));
    return true;
}

// Called for every live connection on each round, even with no new input, since a release can make
// an older slot ready.
void HttpTestServer::handle(Conn& c) {
    while (parseOne(c)) {
    }
    int releasedUpTo;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        releasedUpTo = releaseRequests_;
    }
    // The test of `never` is needed: such a slot keeps heldSeq 0, which is not above any release
    // mark, and would otherwise be sent.
    for (auto& s : c.slots)
        if (!s.ready && !s.never && s.heldSeq <= releasedUpTo)
            s.ready = true;
    // Responses leave in request order; a held one holds back those behind it.
    while (!c.slots.empty() && c.slots.front().ready) {
        c.out += c.slots.front().bytes;
        if (c.slots.front().closeAfter)
            c.closeWhenFlushed = true;
        c.slots.pop_front();
        // Nothing may follow a reply that ends the connection, so slots queued behind it are
        // dropped.
        if (c.closeWhenFlushed) {
            c.slots.clear();
            break;
        }
    }
    while (!c.out.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and could end the test process.
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        // The socket's buffer is full. The rest stays in `out`, and run() then polls for room to
        // write.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        c.dead = true; // the client left
        return;
    }
    if (c.out.empty() && c.closeWhenFlushed)
        c.dead = true;
}

void HttpTestServer::run() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                return;
        }
        std::vector<pollfd> pfds;
        pfds.push_back({wakeFd_[0], POLLIN, 0});
        pfds.push_back({listenFd_, POLLIN, 0});
        // POLLOUT is asked for only while output is waiting; an idle socket is almost always
        // writable, and the poll would return at once on every round.
        for (auto& c : conns_)
            pfds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        int n = ::poll(pfds.data(), pfds.size(), 1000);
        if (n < 0 && errno != EINTR)
            return;
        if (pfds[0].revents & POLLIN) {
            char buf[64];
            // Bytes left in the pipe would make the next poll return immediately.
            while (::read(wakeFd_[0], buf, sizeof buf) > 0) {
            }
        }
        if (pfds[1].revents & POLLIN) {
            for (;;) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                auto c = std::make_unique<Conn>();
                c->fd = fd;
                conns_.push_back(std::move(c));
                std::lock_guard<std::mutex> lock(mutex_);
                ++connections_;
            }
        }
        // The bound is the polled list, not conns_: connections accepted just above were appended
        // after it was built and have no entry yet. The first two entries are the pipe and the
        // listener, hence the shift by 2.
        for (std::size_t i = 2; i < pfds.size(); ++i) {
            Conn& c = *conns_[i - 2];
            if (pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[16384];
                for (;;) {
                    ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
                    if (r > 0) {
                        c.in.append(buf, static_cast<std::size_t>(r));
                        continue;
                    }
                    if (r == 0)
                        c.dead = true; // peer closed
                    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        c.dead = true;
                    break;
                }
            }
        }
        // Every connection: parse what arrived, answer what is ready (also released held ones).
        for (auto& c : conns_)
            if (!c->dead)
                handle(*c);
        // Removal waits until the end of the round, so that the indexes above keep matching the
        // polled list. Erasing a Conn also closes its socket.
        conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](auto& c) { return c->dead; }),
                     conns_.end());
    }
}

} // namespace testsupport
