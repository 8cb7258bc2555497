#include "tests/support/TlsTestServer.h"

#include <httplib.h>

#include <stdexcept>

namespace testsupport {

TlsTestServer::TlsTestServer(std::optional<TestCertificate> cert, std::string reply,
                             std::string host)
    : host_(std::move(host)) {
    if (cert)
        server_ = std::make_unique<httplib::SSLServer>(cert->cert.c_str(), cert->key.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    if (!server_->is_valid())
        throw std::runtime_error("the test's HTTPS server did not take its certificate");
    auto record = [this, reply](const httplib::Request& req, httplib::Response& res) {
        std::string moved;
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.method, req.target, req.body, req.get_header_value("Cookie")});
            if (req.path == "/moved")
                moved = moved_;
        }
        if (!moved.empty()) {
            res.set_redirect(moved);
            return;
        }
        res.set_header("Set-Cookie", "vnk_session=from-the-test-server; Path=/; HttpOnly");
        res.set_content(reply, "text/plain; charset=utf-8");
    };
    // One request per connection: stopping never waits for a kept-alive connection to go idle.
    server_->set_keep_alive_max_count(1);
    server_->Get(".*", record);
    server_->Post(".*", record);
    port_ = server_->bind_to_any_port(host_);
    if (port_ <= 0)
        throw std::runtime_error("the test's HTTPS server found no port");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // A stop() that comes before the loop listens is lost, and the loop then listens for ever:
    // the server is handed out only once it listens (or its loop has already given up).
    while (!server_->is_running() && !listenEnded_)
        std::this_thread::yield();
}

TlsTestServer::~TlsTestServer() {
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string TlsTestServer::url(const std::string& target) const {
    return "https://" + host_ + ":" + std::to_string(port_) + target;
}

std::vector<TlsTestServer::Seen> TlsTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void TlsTestServer::redirectMovedTo(std::string location) {
    std::lock_guard lock(mutex_);
    moved_ = std::move(location);
}

std::string TlsTestServer::seenText() const {
    std::string text;
    for (const Seen& s : requests())
        text += s.method + " " + s.target + "\n" + s.cookie + "\n" + s.body + "\n";
    return text;
}

} // namespace testsupport
