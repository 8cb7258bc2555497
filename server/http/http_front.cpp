#include "http/http_front.h"

#include "game/reply_json.h"
#include "http/static_files.h"

#include <httplib.h>

#include <stdexcept>

namespace server {

namespace {

constexpr const char* kApiPrefix = "/index.php?/";
constexpr const char* kJsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response& res, const nlohmann::json& body) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(clientJson(body), kJsonType);
}

void sendFile(httplib::Response& res, const std::filesystem::path& root, const std::string& rel) {
    auto file = resolveUnder(root, rel);
    std::optional<std::string> body;
    if (file)
        body = readWholeFile(*file);
    if (!body) {
        res.status = 404;
        res.set_content("not found\n", "text/plain; charset=utf-8");
        return;
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(*body), contentTypeFor(*file));
}

} // namespace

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

HttpFront::HttpFront(GameService& game, HttpConfig config)
    : game_(game), config_(std::move(config)), http_(std::make_unique<httplib::Server>()) {
    routes();
}

HttpFront::~HttpFront() {
    stop();
}

int HttpFront::bind() {
    int port = config_.port;
    if (port == 0) {
        port = http_->bind_to_any_port(config_.host);
        if (port <= 0)
            throw std::runtime_error("cannot listen for HTTP on " + config_.host);
    } else if (!http_->bind_to_port(config_.host, port)) {
        throw std::runtime_error("cannot listen for HTTP on " + config_.host + ":" +
                                 std::to_string(port));
    }
    return port;
}

void HttpFront::serve() {
    http_->listen_after_bind();
}

void HttpFront::stop() {
    if (http_)
        http_->stop();
}

void HttpFront::routes() {
    httplib::Server& s = *http_;
    s.set_payload_max_length(config_.maxBody);
    s.set_keep_alive_max_count(1000);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);
    s.set_tcp_nodelay(true);

    s.Post("/index.php", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string prefix = kApiPrefix;
        if (req.target.compare(0, prefix.size(), prefix) != 0) {
            sendJson(res, {{"s", code::unknownEndpoint},
                           {"error", "the API is reached as /index.php?/<endpoint>"}});
            return;
        }
        std::string endpoint = req.target.substr(prefix.size());
        std::optional<std::string> token;
        if (req.has_header("Cookie"))
            token = sessionFromCookieHeader(req.get_header_value("Cookie"));
        ApiReply reply = game_.handle(endpoint, req.body, token);
        if (reply.newSessionToken) {
            res.set_header("Set-Cookie",
                           std::string(kSessionCookie) + "=" + *reply.newSessionToken +
                               "; Path=/; Max-Age=" + std::to_string(game_.rules().sessionSeconds) +
                               "; HttpOnly; SameSite=Strict");
        }
        sendJson(res, reply.body);
    });
    s.Get("/index.php", [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        sendJson(res, {{"s", code::badRequest}, {"error", "the API takes POST requests"}});
    });
    s.Get(R"(/pics/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string rel = req.matches[1];
        if (rel == "index.json") {
            res.set_header("Cache-Control", "no-cache");
            res.set_content(galleryIndex(config_.pics, config_.imgPrefix).dump(), kJsonType);
            return;
        }
        sendFile(res, config_.pics, rel);
    });
    s.Get(R"(/client/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        if (config_.client.empty()) {
            res.status = 404;
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        sendFile(res, config_.client, req.matches[1]);
    });
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return;
        if (req.path == "/index.php") {
            sendJson(res, {{"s", code::badRequest},
                           {"error",
                            "the request was refused (HTTP " + std::to_string(res.status) + ")"}});
        } else {
            res.set_content(res.status == 404 ? "not found\n" : "request refused\n",
                            "text/plain; charset=utf-8");
        }
    });
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            sendJson(res, {{"s", code::internal}, {"error", "the server failed"}});
        });
}

} // namespace server
