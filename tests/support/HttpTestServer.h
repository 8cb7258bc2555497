#pragma once
// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests.
//
//   testsupport::HttpTestServer server;
//   server.route("POST", "/index.php?/user/login", [](const HttpTestRequest& r) {
//       auto res = HttpTestResponse::text("{\"s\":1}");
//       res.headers.push_back({"Set-Cookie", "sid=abc; Path=/"});
//       return res;
//   });
//   server.route("GET", "/slow", HttpTestResponse::never());   // keeps the client waiting
//   server.route("GET", "/held", HttpTestResponse::held("late")); // answered on release()
//   ... loop.waitUntil([&] { return server.count("/slow") == 1; });
//
// * Routes match the request target (path and query, "/index.php?/user/login") by prefix; the
//   longest matching prefix wins; method "" matches any. Unrouted targets get 404.
// * Handlers run on the server's own thread, one request after another. Everything the server
//   records (requests, counts) is safe to read from the test's thread.
// * Keeps connections alive (curl reuses them), reads bodies by Content-Length, and survives
//   clients that disconnect at any point.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpTestRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;

    // The value of a header (name in any case), or "".
    std::string header(const std::string& name) const;
    // The value of one cookie of the Cookie header, or "".
    std::string cookie(const std::string& name) const;
};

struct HttpTestResponse {
    enum class Mode { Answer, Never, Held };
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Mode mode = Mode::Answer;
    bool sendLength = true; // false: no Content-Length, the connection closes after the body

    static HttpTestResponse text(std::string body, int status = 200,
                                 std::string contentType = "text/plain; charset=utf-8");
    // Never answered; the connection stays open until the client leaves or the server stops.
    static HttpTestResponse never();
    // Answered with this response when the test calls release().
    static HttpTestResponse held(std::string body, int status = 200);
};

class HttpTestServer {
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `target`.
    std::string url(const std::string& target = "/") const;

    void route(const std::string& method, const std::string& prefix, Handler handler);
    void route(const std::string& method, const std::string& prefix, HttpTestResponse fixed);

    // Sends every held response (in the order the requests came); returns how many.
    int release();
    int heldCount() const;

    // Requests received so far whose target begins with `prefix` ("" counts all).
    int count(const std::string& prefix = "") const;
    std::vector<HttpTestRequest> requests(const std::string& prefix = "") const;
    // Connections that the server has accepted so far.
    int connections() const;

private:
    struct Conn;
    struct Route {
        std::string method, prefix;
        Handler handler;
    };
    void run();
    void wake();
    void handle(Conn& c);
    bool parseOne(Conn& c);
    HttpTestResponse dispatch(const HttpTestRequest& r);
    static std::string serialize(const HttpTestResponse& r);

    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    bool stop_ = false;
    mutable std::mutex mutex_;
    std::vector<Route> routes_;
    std::vector<HttpTestRequest> log_;
    int connections_ = 0;
    int releaseRequests_ = 0;
    int heldTotal_ = 0;
    std::vector<std::unique_ptr<Conn>> conns_; // server thread only
    std::thread thread_;
};

} // namespace testsupport
