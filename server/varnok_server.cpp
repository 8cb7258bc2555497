#include "varnok_server.h"

#include <stdexcept>

namespace server {

VarnokServer::VarnokServer(ServerConfig config, Clock clock) : config_(std::move(config)) {
    // A start that fails leaves the world as it found it: a SQLite file it made is removed again
    // by its storage (storage/sqlite/sqlite_files.h).
    try {
        storage_ = openStorage(config_.db, config_.dbReconnectWaitMs);
        StaticTables tables = StaticTables::load(config_.tables);
        config_.http.imgPrefix = config_.game.imgPrefix;
        config_.game.pics = config_.http.pics;
        game_ = std::make_unique<GameService>(*storage_, std::move(tables), config_.game, clock);
        game_->prepare();
    } catch (...) {
        game_.reset();
        storage_.reset();
        throw;
    }
    http_ = std::make_unique<HttpFront>(*game_, config_.http, clock);
    chat_ = std::make_unique<ChatRelay>(config_.chat, clock);
    if (config_.chatEnabled && config_.chatBus)
        bus_ = std::make_unique<ChatBus>(*config_.chatBus, *chat_, clock);
}

VarnokServer::~VarnokServer() {
    stop();
}

void VarnokServer::start() {
    // Both listeners are tried before giving up, so that one message names every address taken.
    std::string failed;
    try {
        httpPort_ = http_->bind();
    } catch (const std::exception& e) {
        failed = e.what();
    }
    if (config_.chatEnabled) {
        try {
            chatPort_ = chat_->bind();
        } catch (const std::exception& e) {
            failed += (failed.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    if (!failed.empty())
        throw std::runtime_error(failed);
    http_->start();
    if (config_.chatEnabled)
        chat_->start();
    if (bus_)
        bus_->start();
    running_ = true;
}

void VarnokServer::stop() {
    if (!running_)
        return;
    running_ = false;
    http_->stop();
    chat_->stop();
    if (bus_)
        bus_->stop();
}

} // namespace server
