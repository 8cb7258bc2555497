#include "http/http_front.h"

#include "game/reply_json.h"
#include "game/routes.h"
#include "http/conditional.h"
#include "http/page_files.h"
#include "http/static_files.h"
#include "net/client_address.h"
#include "util/resolve_under.h"

#include <microhttpd.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace server {

namespace {

constexpr const char* kApiPath = "/index.php";
constexpr const char* kApiPrefix = "/index.php?/";
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";

struct Reply {
    unsigned status = MHD_HTTP_OK;
    std::string body;
    std::string type = kJsonType;
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply jsonReply(const nlohmann::json& body, unsigned status = MHD_HTTP_OK) {
    Reply r;
    r.status = status;
    r.body = clientJson(body);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Reply textReply(unsigned status, std::string text) {
    Reply r;
    r.status = status;
    r.body = std::move(text);
    r.type = kTextType;
    return r;
}

const char* header(MHD_Connection* conn, const char* name) {
    return MHD_lookup_connection_value(conn, MHD_HEADER_KIND, name);
}

// A file or generated document that a client may keep: it carries its tag (and the file's date)
// and is always revalidated; a request that names what the client holds gets a 304, no body.
Reply validated(MHD_Connection* conn, std::string body, std::string type,
                std::optional<std::time_t> modified) {
    Reply r;
    const std::string tag = contentTag(body);
    if (notModified(tag, modified, header(conn, MHD_HTTP_HEADER_IF_NONE_MATCH),
                    header(conn, MHD_HTTP_HEADER_IF_MODIFIED_SINCE)))
        r.status = MHD_HTTP_NOT_MODIFIED;
    else
        r.body = std::move(body);
    r.type = std::move(type);
    r.headers.emplace_back("ETag", tag);
    if (modified)
        r.headers.emplace_back("Last-Modified", httpDate(*modified));
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

Reply fileReply(MHD_Connection* conn, const std::filesystem::path& root, const std::string& rel) {
    auto file = resolveUnder(root, rel);
    std::optional<std::string> body;
    struct stat st {};
    if (file && ::stat(file->c_str(), &st) == 0)
        body = readWholeFile(*file);
    if (!body)
        return textReply(MHD_HTTP_NOT_FOUND, "not found\n");
    Reply r = validated(conn, std::move(*body), contentTypeFor(*file), st.st_mtime);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

// A file of the browser's page, from memory: gzipped for a browser that accepts it (each form
// with its own tag, and "Vary: Accept-Encoding" so that caches keep them apart), always
// revalidated (no-cache: a new build is seen at the next load), a 304 for the form the browser
// holds.
Reply pageReply(MHD_Connection* conn, PageFiles& files, const std::string& rel) {
    const auto file = files.get(rel);
    if (!file)
        return textReply(MHD_HTTP_NOT_FOUND, "not found\n");
    const bool gzip = file->gzip && acceptsGzip(header(conn, MHD_HTTP_HEADER_ACCEPT_ENCODING));
    const std::string& tag = gzip ? file->gzipTag : file->tag;
    Reply r;
    r.type = file->type;
    if (notModified(tag, file->modified, header(conn, MHD_HTTP_HEADER_IF_NONE_MATCH),
                    header(conn, MHD_HTTP_HEADER_IF_MODIFIED_SINCE))) {
        r.status = MHD_HTTP_NOT_MODIFIED;
    } else {
        r.body = gzip ? *file->gzip : file->body;
        if (gzip)
            r.headers.emplace_back("Content-Encoding", "gzip");
    }
    r.headers.emplace_back("ETag", tag);
    r.headers.emplace_back("Last-Modified", httpDate(file->modified));
    r.headers.emplace_back("Cache-Control", "no-cache");
    if (file->gzip)
        r.headers.emplace_back("Vary", "Accept-Encoding");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

MHD_Result send(MHD_Connection* conn, const Reply& reply) {
    MHD_Response* res = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!res)
        return MHD_NO;
    MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, reply.type.c_str());
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(res, name.c_str(), value.c_str());
    MHD_Result queued = MHD_queue_response(conn, reply.status, res);
    MHD_destroy_response(res);
    return queued;
}

void logLine(void*, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    text = "varnok-server: http: " + text + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr); // one write: lines of threads stay whole
}

} // namespace

// One request, from its request line to its completion (MHD's per-request pointer).
struct HttpFront::Request {
    std::string target; // as sent, query included
    std::string body;
    bool headersSeen = false;
    bool waiting = false;       // handed to the pool, the connection suspended
    std::optional<Reply> ready; // the pool's answer
    bool drop = false;          // no answer: the connection is closed (a call the node never ran)
};

// One connection (MHD's per-socket pointer), watched for the request deadline.
struct HttpFront::Track {
    int fd = -1;
    std::string address;                // the client address it counts against (an IPv6 /64 is one)
    std::atomic<std::int64_t> since{0}; // when it became ready for its next request
    std::atomic<bool> busy{false};      // a request is being answered: no deadline
    bool cut = false;                   // shut down by the deadline (under tracksMutex_)
};

// The C callbacks, with access to the front.
struct HttpFront::Hooks {
    static void* requestLine(void* cls, const char* uri, MHD_Connection*) {
        (void)cls;
        auto req = std::make_unique<Request>();
        req->target = uri ? uri : "";
        return req.release(); // reclaimed in completed()
    }

    static void completed(void* cls, MHD_Connection* conn, void** reqPtr,
                          MHD_RequestTerminationCode) {
        auto* front = static_cast<HttpFront*>(cls);
        std::unique_ptr<Request> req(static_cast<Request*>(*reqPtr));
        *reqPtr = nullptr;
        if (Track* t = trackOf(conn)) {
            t->since = front->clock_();
            t->busy = false;
        }
    }

    static void connection(void* cls, MHD_Connection* conn, void** socketContext,
                           MHD_ConnectionNotificationCode code) {
        auto* front = static_cast<HttpFront*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto track = std::make_unique<Track>();
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CONNECTION_FD);
            track->fd = info ? info->connect_fd : -1;
            track->since = front->clock_();
            const MHD_ConnectionInfo* from =
                MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            track->address = clientAddressKey(from ? from->client_addr : nullptr);
            {
                std::lock_guard lock(front->tracksMutex_);
                // One address past its connections: the event thread sees the end of the stream
                // and closes the connection at once.
                if (++front->perAddress_[track->address] > front->config_.perAddress &&
                    track->fd >= 0) {
                    ::shutdown(track->fd, SHUT_RDWR);
                    track->cut = true;
                }
                front->tracks_.insert(track.get());
                front->peak_ = std::max(front->peak_, front->tracks_.size());
                *socketContext = track.release(); // reclaimed when the connection closes
            }
            front->tracksChanged_.notify_all();
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            // Called before MHD closes the socket, so the sweeper never touches a reused number.
            std::unique_ptr<Track> track(static_cast<Track*>(*socketContext));
            *socketContext = nullptr;
            {
                std::lock_guard lock(front->tracksMutex_);
                front->tracks_.erase(track.get());
                auto held = front->perAddress_.find(track->address);
                if (held != front->perAddress_.end() && --held->second == 0)
                    front->perAddress_.erase(held);
            }
            front->tracksChanged_.notify_all();
        }
    }

    static Track* trackOf(MHD_Connection* conn) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(conn, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Track*>(info->socket_context) : nullptr;
    }

    static MHD_Result access(void* cls, MHD_Connection* conn, const char* url, const char* method,
                             const char*, const char* upload, size_t* uploadSize, void** reqPtr) {
        auto* front = static_cast<HttpFront*>(cls);
        auto* req = static_cast<Request*>(*reqPtr);
        if (!req)
            return MHD_NO;
        if (!req->headersSeen) {
            req->headersSeen = true;
            // A body announced larger than the limit is refused before a byte of it is read.
            if (const char* length = header(conn, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
                char* end = nullptr;
                unsigned long long n = std::strtoull(length, &end, 10);
                if (n > front->config_.maxBody)
                    return send(conn, tooLarge(url));
            }
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            (void)upload;
            // Every byte counts, however the body is framed: a chunked body that passes the
            // limit has its connection closed at once (no reply can be sent mid-body).
            if (req->body.size() + *uploadSize > front->config_.maxBody)
                return MHD_NO;
            req->body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (req->drop)
            return MHD_NO;
        if (req->ready)
            return send(conn, *req->ready);
        if (req->waiting)
            return MHD_YES;
        if (Track* t = trackOf(conn))
            t->busy = true;
        try {
            return route(*front, conn, *req, url, method);
        } catch (const std::exception& e) {
            std::cerr << "varnok-server: " << req->target << " failed: " << e.what() << "\n";
            return send(conn, jsonReply({{"s", code::internal}, {"error", "the server failed"}},
                                        MHD_HTTP_INTERNAL_SERVER_ERROR));
        }
    }

    static MHD_Result route(HttpFront& front, MHD_Connection* conn, Request& req,
                            const std::string& path, const std::string& method) {
        const bool get = method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD;
        if (path == kApiPath) {
            if (method != MHD_HTTP_METHOD_POST)
                return send(conn, jsonReply({{"s", code::badRequest},
                                             {"error", "the API takes POST requests"}},
                                            MHD_HTTP_METHOD_NOT_ALLOWED));
            const std::string prefix = kApiPrefix;
            if (req.target.compare(0, prefix.size(), prefix) != 0)
                return send(conn,
                            jsonReply({{"s", code::unknownEndpoint},
                                       {"error", "the API is reached as /index.php?/<endpoint>"}}));
            std::string endpoint = req.target.substr(prefix.size());
            std::optional<std::string> token;
            if (const char* cookie = header(conn, MHD_HTTP_HEADER_COOKIE))
                token = sessionFromCookieHeader(cookie);
            if (const Route* r = findRoute(endpoint); r && r->hashes)
                return hand(front, *front.pool_, conn, req, std::move(endpoint), std::move(token));
            if (front.calls_)
                return hand(front, *front.calls_, conn, req, std::move(endpoint), std::move(token));
            return send(conn, apiReply(front, front.game_.handle(endpoint, req.body, token)));
        }
        if (!get)
            return send(conn, textReply(MHD_HTTP_METHOD_NOT_ALLOWED, "request refused\n"));
        if (path.rfind("/pics/", 0) == 0) {
            std::string rel = path.substr(6);
            if (rel == "index.json")
                return send(
                    conn,
                    validated(conn,
                              galleryIndex(front.config_.pics, front.config_.imgPrefix).dump(),
                              kJsonType, std::nullopt));
            return send(conn, fileReply(conn, front.config_.pics, rel));
        }
        if (path.rfind("/client/", 0) == 0 && !front.config_.client.empty())
            return send(conn, fileReply(conn, front.config_.client, path.substr(8)));
        if (!front.config_.page.empty()) {
            // The page's own files are named relative to its folder, so it is reached at /play/.
            if (path == "/play") {
                Reply moved = textReply(MHD_HTTP_MOVED_PERMANENTLY, "see /play/\n");
                moved.headers.emplace_back("Location", "/play/");
                return send(conn, moved);
            }
            if (path.rfind("/play/", 0) == 0) {
                const std::string rel = path.substr(6);
                return send(conn, pageReply(conn, *front.page_, rel.empty() ? "index.html" : rel));
            }
        }
        return send(conn, textReply(MHD_HTTP_NOT_FOUND, "not found\n"));
    }

    // Hands a call to a pool (the hashing one for registration and login, else the calls' one)
    // and suspends the connection until it is done. A full queue is refused at once, and one that
    // waited too long for a thread is refused then: a player told "busy" tries again on the same
    // connection, one who times out leaves a suspended connection behind and needs another.
    static MHD_Result hand(HttpFront& front, WorkPool& pool, MHD_Connection* conn, Request& req,
                           std::string endpoint, std::optional<std::string> token) {
        req.waiting = true;
        MHD_suspend_connection(conn);
        HttpFront* self = &front;
        Request* waiting = &req; // lives until the request completes, which needs the resume
        const MHD_ConnectionInfo* from =
            MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const std::string key = clientAddressKey(from ? from->client_addr : nullptr);
        // A game call the node stops before running is cut off as it would have been on an event
        // thread (the connection closed): the player's client sees the same failure whether it
        // was queued or not, and knows the call did not run.
        const bool dropWhenStopping = &pool != front.pool_.get();
        auto submitted =
            pool.submit(key, [self, conn, waiting, dropWhenStopping, endpoint = std::move(endpoint),
                              token = std::move(token)](WorkPool::Start start) {
                if (start == WorkPool::Start::Run)
                    waiting->ready =
                        apiReply(*self, self->game_.handle(endpoint, waiting->body, token));
                else if (start == WorkPool::Start::TooLate || start == WorkPool::Start::Displaced)
                    waiting->ready = busy();
                else if (dropWhenStopping)
                    waiting->drop = true;
                else
                    waiting->ready = stopping();
                MHD_resume_connection(conn);
            });
        if (submitted != WorkPool::Submitted::Queued) {
            if (submitted == WorkPool::Submitted::Stopping && dropWhenStopping)
                req.drop = true;
            else
                req.ready = submitted == WorkPool::Submitted::Full ? busy() : stopping();
            MHD_resume_connection(conn);
        }
        return MHD_YES;
    }

    static Reply busy() {
        Reply r =
            jsonReply({{"s", code::busy}, {"error", "the server is busy, try again in a moment"}});
        r.headers.emplace_back("Retry-After", "2");
        return r;
    }

    static Reply stopping() {
        return jsonReply({{"s", code::internal}, {"error", "the server is stopping"}},
                         MHD_HTTP_SERVICE_UNAVAILABLE);
    }

    static Reply apiReply(HttpFront& front, const ApiReply& reply) {
        Reply r;
        if (reply.text.empty()) {
            r = jsonReply(reply.body);
        } else {
            r.body = reply.text;
            r.headers.emplace_back("Cache-Control", "no-store");
        }
        if (reply.newSessionToken)
            r.headers.emplace_back(
                "Set-Cookie",
                std::string(kSessionCookie) + "=" + *reply.newSessionToken +
                    "; Path=/; Max-Age=" + std::to_string(front.game_.rules().sessionSeconds) +
                    (front.config_.tls.enabled() ? "; Secure" : "") +
                    "; HttpOnly; SameSite=Strict");
        return r;
    }

    static Reply tooLarge(const char* url) {
        if (std::string(url) == kApiPath)
            return jsonReply({{"s", code::badRequest}, {"error", "the request body is too large"}},
                             MHD_HTTP_CONTENT_TOO_LARGE);
        return textReply(MHD_HTTP_CONTENT_TOO_LARGE, "request refused\n");
    }
};

void HttpFront::DaemonStop::operator()(MHD_Daemon* d) const {
    MHD_stop_daemon(d);
}

std::optional<std::string> sessionFromCookieHeader(const std::string& header) {
    const std::string key = std::string(kSessionCookie) + "=";
    size_t pos = 0;
    while (pos < header.size()) {
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';'))
            ++pos;
        size_t end = header.find(';', pos);
        if (end == std::string::npos)
            end = header.size();
        std::string part = header.substr(pos, end - pos);
        if (part.compare(0, key.size(), key) == 0)
            return part.substr(key.size());
        pos = end;
    }
    return std::nullopt;
}

HttpFront::HttpFront(GameService& game, HttpConfig config, Clock clock)
    : game_(game), config_(std::move(config)), clock_(std::move(clock)) {
    if (!config_.page.empty())
        page_ = std::make_unique<PageFiles>(config_.page);
}

HttpFront::~HttpFront() {
    stop();
}

int HttpFront::bind() {
    listen_ = listenOn("HTTP", config_.host, config_.port);
    return listen_.port;
}

void HttpFront::start() {
    if (listen_.fd.get() < 0)
        bind();
    pool_ = std::make_unique<WorkPool>(
        config_.hashThreads, config_.hashNice,
        WorkPoolLimits{config_.hashQueue, config_.hashWaitMs, config_.hashPerAddress}, clock_);
    // Behind a balancer every call comes from its address: the calls' queue has no share per
    // address (the per-address connection cap bounds a client), and no waiting time of its own.
    if (config_.callThreads > 0)
        calls_ = std::make_unique<WorkPool>(config_.callThreads, 0,
                                            WorkPoolLimits{config_.callQueue, 0, config_.callQueue},
                                            clock_);
    // The listening socket stays ours (acceptLoop); MHD gets each connection once accepted, on
    // the event thread whose turn it is, and is woken for it (ITC).
    // Turbo: a connection is read and written before asking epoll whether it is ready, which
    // saves a round of epoll per request on a keep-alive connection.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                     MHD_USE_ERROR_LOG | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC | MHD_USE_TURBO;
    if (listen_.family == AF_INET6)
        flags |= MHD_USE_IPv6;
    if (config_.tls.enabled()) {
        if (!MHD_is_feature_supported(MHD_FEATURE_TLS))
            throw std::runtime_error("this libmicrohttpd is built without TLS: --tls-cert cannot "
                                     "be served");
        tlsCert_ = readPemFile(config_.tls.cert, "TLS certificate");
        tlsKey_ = readPemFile(config_.tls.key, "TLS key");
        flags |= MHD_USE_TLS;
    }
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&logLine), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, config_.maxConnections, nullptr},
        // The request deadline (sweep) is the real limit; this only catches a peer that stops
        // reading a reply.
        {MHD_OPTION_CONNECTION_TIMEOUT, 30, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32 * 1024, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Hooks::requestLine), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Hooks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Hooks::connection), this},
    };
    if (config_.threads > 1)
        options.push_back(
            {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(config_.threads), nullptr});
    if (config_.tls.enabled()) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, tlsCert_.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, tlsKey_.data()});
        // TLS 1.2 and 1.3 only, GnuTLS's secure defaults otherwise.
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0,
                           const_cast<char*>("NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2")});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    daemon_.reset(MHD_start_daemon(flags, 0, nullptr, nullptr, &Hooks::access, this,
                                   MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END));
    acceptStop_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!daemon_ || acceptStop_.get() < 0) {
        daemon_.reset();
        throw std::runtime_error(
            "cannot start the HTTP server on " + config_.host + ":" + std::to_string(listen_.port) +
            (config_.tls.enabled() ? " (do the TLS certificate " + config_.tls.cert.string() +
                                         " and key " + config_.tls.key.string() + " match?)"
                                   : std::string()));
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
    {
        std::lock_guard lock(sweepMutex_);
        sweeping_ = true;
    }
    sweeper_ = std::thread([this] { sweep(); });
}

void HttpFront::stop() {
    if (acceptor_.joinable()) {
        std::uint64_t one = 1;
        if (::write(acceptStop_.get(), &one, sizeof one) < 0) {
            // An eventfd write fails only on overflow, which a single write cannot reach.
        }
        acceptor_.join();
        listen_.fd.reset(); // new connections are refused from here on
    }
    if (sweeper_.joinable()) {
        {
            std::lock_guard lock(sweepMutex_);
            sweeping_ = false;
        }
        sweepWake_.notify_all();
        sweeper_.join();
    }
    // First the pool: every suspended connection gets its answer (or a refusal) and is resumed,
    // so that the daemon stops with none suspended.
    if (pool_)
        pool_->stop();
    if (calls_)
        calls_->stop();
    daemon_.reset();
    pool_.reset();
    calls_.reset();
}

bool HttpFront::waitForConnections(size_t n, int timeoutMs) {
    std::unique_lock lock(tracksMutex_);
    return tracksChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return tracks_.size() == n; });
}

size_t HttpFront::peakConnections() {
    std::lock_guard lock(tracksMutex_);
    return peak_;
}

void HttpFront::acceptLoop() {
    pollfd fds[2] = {{listen_.fd.get(), POLLIN, 0}, {acceptStop_.get(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::cerr << "varnok-server: http: cannot wait for connections: "
                      << std::strerror(errno) << "\n";
            return;
        }
        if (fds[1].revents)
            return;
        for (;;) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            int fd = ::accept4(listen_.fd.get(), reinterpret_cast<sockaddr*>(&addr), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors or memory: the connection waits in the queue; try
                    // again in a moment rather than spin.
                    ::poll(nullptr, 0, 10);
                }
                break; // EAGAIN: the queue is empty
            }
            // MHD takes the socket (and closes it when it refuses it: the limit in all applies
            // here as for the connections it accepts itself; the one per address is ours, as
            // MHD would count each IPv6 address of a /64 apart). In its pool,
            // the event thread is chosen by the socket's number, so successive connections go
            // to the threads in turn.
            MHD_add_connection(daemon_.get(), fd, reinterpret_cast<sockaddr*>(&addr), len);
        }
    }
}

void HttpFront::sweep() {
    std::unique_lock lock(sweepMutex_);
    while (sweeping_) {
        sweepWake_.wait_for(lock, std::chrono::milliseconds(100));
        std::int64_t now = clock_();
        std::lock_guard tracks(tracksMutex_);
        for (Track* t : tracks_) {
            if (!t->cut && !t->busy && t->fd >= 0 && now - t->since > config_.requestTimeoutMs) {
                // The event thread sees the end of the stream and closes the connection itself.
                ::shutdown(t->fd, SHUT_RDWR);
                t->cut = true;
            }
        }
    }
}

} // namespace server
