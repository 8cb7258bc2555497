#include "varnok_server.h"

#include <stdexcept>

namespace server {

VarnokServer::VarnokServer(ServerConfig config, Clock clock) : config_(std::move(config)) {
    namespace fs = std::filesystem;
    const bool sqlite = config_.dbUrl.empty();
    if (sqlite && config_.db.has_parent_path())
        fs::create_directories(config_.db.parent_path());
    // A database this start creates and cannot finish (a full disk, a missing table) is removed
    // again, so that the next start does not find an empty file and take it for a database.
    const bool fresh = sqlite && !fs::exists(config_.db);
    try {
        storage_ = openStorage(sqlite ? config_.db.string() : config_.dbUrl);
        StaticTables tables = StaticTables::load(config_.tables);
        config_.http.imgPrefix = config_.game.imgPrefix;
        config_.game.pics = config_.http.pics;
        game_ = std::make_unique<GameService>(*storage_, std::move(tables), config_.game, clock);
        game_->prepare();
    } catch (...) {
        game_.reset();
        storage_.reset();
        if (fresh) {
            std::error_code ec;
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                fs::remove(config_.db.string() + suffix, ec);
        }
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
