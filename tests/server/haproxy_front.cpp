#include "haproxy_front.h"

#include "server_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace servertest {

namespace fs = std::filesystem;

bool HaproxyFront::available() {
    return !std::string(VARNOK_HAPROXY_BIN).empty();
}

HaproxyFront::HaproxyFront(const fs::path& dir, const testsupport::TestCertificate& cert,
                           int nodeHttp, int nodeChat)
    : https_(freeLoopbackPort()), chatTls_(freeLoopbackPort()), http_(freeLoopbackPort()),
      chat_(freeLoopbackPort()) {
    // HAProxy takes the certificate and its key in one file.
    std::ostringstream pem;
    pem << std::ifstream(cert.cert).rdbuf() << std::ifstream(cert.key).rdbuf();
    writeFile(dir / "balancer.pem", pem.str());
    auto at = [](int port) { return "127.0.0.1:" + std::to_string(port); };
    std::vector<std::string> env{"VARNOK_LB_HTTPS=" + at(https_),
                                 "VARNOK_LB_CHAT_TLS=" + at(chatTls_),
                                 "VARNOK_LB_CERT=" + (dir / "balancer.pem").string(),
                                 "VARNOK_LB_HTTP=" + at(http_),
                                 "VARNOK_LB_CHAT=" + at(chat_),
                                 "VARNOK_LB_ADMIN=" + (dir / "balancer.sock").string(),
                                 "VARNOK_LB_MAXCONN=1000",
                                 "VARNOK_NODE1_HTTP=" + at(nodeHttp),
                                 "VARNOK_NODE1_CHAT=" + at(nodeChat)};
    for (int i = 2; i <= 4; ++i)
        env.push_back("VARNOK_NODE" + std::to_string(i) + "_STATE=disabled");
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VARNOK_HAPROXY_BIN, "-f",
                                 (sourceDir() / "server/deploy/haproxy.cfg").string(), "-db"},
        env, dir / "haproxy.log");
    auto serves = [&] {
        httplib::Client c("127.0.0.1", http_);
        c.set_connection_timeout(1, 0);
        auto r = c.Get("/pics/index.json");
        return r && r->status == 200;
    };
    for (int i = 0; i < 100 && !serves(); ++i)
        process_->readUntil(std::string(1, '\0'), 100); // a bounded wait for its start
    if (!serves())
        throw std::runtime_error("HAProxy did not start (see " + (dir / "haproxy.log").string() +
                                 ")");
}

} // namespace servertest
