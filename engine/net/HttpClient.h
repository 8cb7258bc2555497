#pragma once
// HTTP(S) transfers on the loop, through libcurl's multi interface.
// libcurl is opened when the first client is made, not at start-up (CurlLibrary).
//
//   auto& http = engine::HttpClient::shared();           // the client of Loop::current()
//   auto id = http.post(url, "{\"a\":1}", "text/xml",
//       [](engine::HttpReply& r) { if (r.ok) use(r.body); else report(r.error); },
//       [](std::uint64_t loaded, std::uint64_t total) { ... });
//   http.cancel(id);                                        // no callback after this
//
// * Never blocks the loop: curl's sockets are watched with Loop::watchFd and its timer is kept on
//   the real clock (a poller bounds the loop's wait), so transfers also run under virtual time
//   while a test waits with Loop::waitUntil.
// * Completion (and progress) always arrive on a later turn of the loop, never inside the call
//   that started the transfer.
// * One in-memory cookie jar per client: the cookies of every reply go back with every later
//   request of the same client. `shared()` is the one client of the program's loop, so the game's
//   session cookie is shared by all requests.
// * At most kMaxHostConnections (2) connections per host, kept alive and reused: calls made one
//   after another (the game's, and a registration's picture check before it) go over one, and the
//   pictures of a site take turns on two instead of opening one each, so a player holds few of a
//   server's per-address connections. Two, not one, so that a slow or stalled picture does not
//   hold up the game's calls or the next picture; a transfer waits (in curl) while two others to
//   the same host run.
// * Only http and https are accepted (also for redirects); other schemes fail with a clear error.
//   A transfer that starts on https is redirected only to https: it never falls back to clear text.
// * An https peer is verified, its certificate chain and its name, against the system's store of
//   authorities, or against the file of one private authority (setAuthorityFile). A peer that fails
//   is a failure of the transfer ("certificate not trusted for <url>: ..."), never a connection
//   without verification.
// * An HTTP status of 400 or more is a failure: `ok` is false and `error` reads
//   "HTTP 404 for <url>"; the status and the body are kept. Connection problems give readable
//   texts such as "connection refused for <url>: ...".
// * Time limits are per request and off by default but for a 60 s connection limit: a stall
//   limit (`stallSeconds`) fails a transfer that moves fewer than `stallBytesPerSecond` bytes per
//   second for that long, waiting for the reply included ("timed out for <url>: ..."). A limit on
//   the whole call, whatever its progress, is the caller's own timer and cancel().
// * A size limit per request (`maxReplyBytes`, off by default): a reply body that announces or
//   brings more bytes than that is abandoned as soon as it does, nothing of it is kept, and the
//   transfer fails with "reply larger than <n> bytes for <url>".
#include "engine/core/Loop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class CurlLibrary;

struct HttpRequest {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;
    std::string body;        // POST body, sent as is
    std::string contentType; // Content-Type of the body; empty: none
    std::vector<std::pair<std::string, std::string>> headers;
    long connectTimeoutMs = 60000; // to set up the connection; 0: curl's default
    long stallSeconds = 0;         // 0: a transfer may wait for data forever
    long stallBytesPerSecond = 1;
    std::uint64_t maxReplyBytes = 0; // a longer reply body fails the transfer; 0: no limit
    // Reply headers to keep in HttpReply::headers (e.g. "ETag"), by name.
    std::vector<std::string> replyHeaders;
};

struct HttpReply {
    bool ok = false;
    long status = 0;                 // HTTP status; 0 when no reply arrived
    std::string body;                // the reply's bytes
    std::string error;               // why it failed; empty when ok
    std::int64_t contentLength = -1; // the announced Content-Length, -1 when none
    std::string url;
    // Those of HttpRequest::replyHeaders that the final reply carried: name as asked, value.
    std::vector<std::pair<std::string, std::string>> headers;
};

class HttpClient {
public:
    using Id = std::uint64_t;
    using Complete = std::function<void(HttpReply&)>;
    using Progress = std::function<void(std::uint64_t loaded, std::uint64_t total)>;
    static constexpr int kMaxHostConnections = 2;

    // On the process's libcurl (CurlLibrary::shared(), opened by the first client made).
    explicit HttpClient(Loop& loop);
    // On a given library. One that could not be opened makes a client whose every transfer fails
    // with the library's error, "HTTP is not available for <url>: libcurl.so.4 cannot be
    // loaded: ...", on a later turn as any failure; it is logged once when the client is made.
    HttpClient(Loop& loop, std::shared_ptr<const CurlLibrary> library);
    // Abandons every open transfer; none of their callbacks run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client of Loop::current(), made on first use. When a new loop becomes current (tests),
    // the client of the old one is dropped and a new one with an empty cookie jar is made.
    static HttpClient& shared();

    // Starts a transfer. `onComplete` runs exactly once, on a later loop turn, unless the
    // transfer is cancelled first. `total` of a progress report is 0 while unknown.
    Id request(HttpRequest request, Complete onComplete, Progress onProgress = {});
    Id get(const std::string& url, Complete onComplete, Progress onProgress = {});
    Id post(const std::string& url, std::string body, std::string contentType, Complete onComplete,
            Progress onProgress = {});

    // Abandons a transfer: no callback of it runs any more. Unknown or finished ids are ignored.
    void cancel(Id id);
    bool active(Id id) const;
    std::size_t activeCount() const;

    // The authorities https peers are verified against, for every client of the process: a file
    // of PEM certificates (a private authority), or "" for the system's store (the default). A
    // file that cannot be read fails every https transfer, it is never a reason to trust less.
    static void setAuthorityFile(std::string pemFile);
    static std::string authorityFile();

    // The cookie jar, in Netscape cookie-file lines (tests and diagnostics), and emptying it.
    std::vector<std::string> cookies() const;
    void clearCookies();

    Loop& loop() const { return loop_; }

    struct Impl;

private:
    friend struct Impl;
    Loop& loop_;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
