#include "varnok_server.h"

namespace server {

VarnokServer::VarnokServer(ServerConfig config, Clock clock) : config_(std::move(config)) {
    if (config_.db.has_parent_path())
        std::filesystem::create_directories(config_.db.parent_path());
    db_ = std::make_unique<Database>(config_.db.string());
    StaticTables tables = StaticTables::load(config_.tables);
    config_.http.imgPrefix = config_.game.imgPrefix;
    game_ = std::make_unique<GameService>(*db_, std::move(tables), config_.game, clock);
    game_->prepare();
    http_ = std::make_unique<HttpFront>(*game_, config_.http);
    chat_ = std::make_unique<ChatRelay>(config_.chat, clock);
}

VarnokServer::~VarnokServer() {
    stop();
}

void VarnokServer::start() {
    httpPort_ = http_->bind();
    if (config_.chatEnabled)
        chatPort_ = chat_->start();
    httpThread_ = std::thread([this] { http_->serve(); });
}

void VarnokServer::stop() {
    if (httpThread_.joinable()) {
        http_->stop();
        httpThread_.join();
    }
    if (chat_)
        chat_->stop();
}

} // namespace server
