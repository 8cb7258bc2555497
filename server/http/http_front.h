#pragma once
// The HTTP listener: the game API under /index.php?/<endpoint>, the image site under /pics/ and
// optional folders: the client's resources under /client/ and the browser's page under /play/.
//
// Event-driven (GNU libmicrohttpd, a few epoll threads): a connection costs a socket and a little
// memory, not a thread, so idle, slow or half-sent requests never hold up anybody else. A thread
// of its own accepts the connections and deals them out to the event threads in turn, so that a
// few busy connections that arrive together are served by all of them rather than by the one
// that happened to wake first. Limits:
// connections in all and per client address, a body limit that counts every byte received
// (chunked bodies included), and a deadline for each request to arrive whole. Registration and
// login, which spend most of their time hashing, run on a small pool of their own; their
// connections wait there while the event threads answer everything else. Its queue is bounded:
// past it, or past a waiting time, the answer is an immediate "busy, try again" (code::busy), and
// each client address has its fair share of it (work_pool.h). The game's other calls run on a
// larger pool of their own (callThreads), so that the event threads never wait for the database
// and a node keeps that many database calls in flight.
#include "clock.h"
#include "game/game_service.h"
#include "http/work_pool.h"
#include "limit_defaults.h"
#include "net/listen_socket.h"
#include "net/pem_file.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

struct MHD_Daemon;
struct MHD_Connection;

namespace server {

class PageFiles;

struct HttpConfig {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port
    std::filesystem::path pics;
    std::filesystem::path client; // empty: /client/ is not served
    // The browser's page (index.html, varnok.js, varnok.wasm, its fonts); empty: /play/ is not
    // served.
    std::filesystem::path page;
    std::string imgPrefix;
    size_t maxBody = limits::kMaxBody;
    int threads = limits::kHttpThreads;     // event threads
    int hashThreads = limits::kHashThreads; // threads of the registration and login pool
    int hashNice = 5; // their nice value: game requests go first when the cores are busy
    // Registrations and logins waiting for a hashing thread; one more is refused at once as
    // busy. And how long one may wait: one that waited longer is answered busy instead of hashed,
    // well before the client gives up on it (15 s), so it keeps its connection for the next try.
    size_t hashQueue = limits::kHashQueue;
    std::int64_t hashWaitMs = limits::kHashWaitMs;
    // What one client address (an IPv6 /64) may have waiting: its share of the queue. The pool
    // takes the addresses in turn, so one address's burst waits behind its own calls.
    size_t hashPerAddress = limits::kHashPerAddress;
    // Threads that run the game's other calls, and the calls that may wait for them; 0 threads:
    // the calls run on the event threads themselves.
    int callThreads = limits::kCallThreads;
    size_t callQueue = limits::kCallQueue;
    unsigned maxConnections = limits::kHttpConnections;
    unsigned perAddress = limits::kHttpPerAddress; // connections from one client address at once
    // A request must arrive whole (headers and body) within this time from the moment its
    // connection was ready for it; a keep-alive connection idle for as long is closed too.
    std::int64_t requestTimeoutMs = limits::kRequestTimeoutMs;
    // HTTPS with this certificate and key (libmicrohttpd's TLS); none: clear HTTP. Over TLS the
    // session cookie is also `Secure`.
    TlsFiles tls;
};

inline constexpr const char* kSessionCookie = "vnk_session";

class HttpFront {
public:
    HttpFront(GameService& game, HttpConfig config, Clock clock);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the listening socket; returns the port. Throws std::runtime_error naming the address
    // and the reason when it cannot.
    int bind();
    // Starts serving in background threads. Throws std::runtime_error when it cannot.
    void start();
    // Answers or cancels what is waiting for the pool, closes every connection and joins the
    // threads.
    void stop();

    // Waits (at most `timeoutMs`) until exactly `n` connections are open.
    bool waitForConnections(size_t n, int timeoutMs);
    // The most connections that were open at once since start().
    size_t peakConnections();
    // The pool registration and login are hashed on (started by start()).
    WorkPool& hashPool() { return *pool_; }

    struct Request;
    struct Track;

private:
    struct Hooks;
    friend struct Hooks;

    void sweep();
    void acceptLoop();

    GameService& game_;
    HttpConfig config_;
    std::unique_ptr<PageFiles> page_; // the files of /play/, when it is served
    std::string tlsCert_, tlsKey_;    // the PEM texts, alive as long as the daemon
    Clock clock_;
    ListenSocket listen_;
    std::unique_ptr<WorkPool> pool_;
    std::unique_ptr<WorkPool>
        calls_; // the game's other calls; none when they run on the event threads
    struct DaemonStop {
        void operator()(MHD_Daemon* d) const;
    };
    std::unique_ptr<MHD_Daemon, DaemonStop> daemon_;

    std::mutex tracksMutex_;
    std::unordered_set<Track*> tracks_; // connections open now, for the request deadline
    std::unordered_map<std::string, unsigned> perAddress_; // their client addresses
    size_t peak_ = 0;
    std::condition_variable tracksChanged_;
    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    bool sweeping_ = false;
    std::thread sweeper_;
    Fd acceptStop_; // an eventfd: written once to end acceptLoop
    std::thread acceptor_;
};

// The value of the session cookie in a Cookie header, if any.
std::optional<std::string> sessionFromCookieHeader(const std::string& header);

} // namespace server
