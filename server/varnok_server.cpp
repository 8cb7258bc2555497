#include "varnok_server.h"

#include <stdexcept>

namespace server {

VarnokServer::VarnokServer(ServerConfig config, Clock clock) : config_(std::move(config)) {
    namespace fs = std::filesystem;
    if (config_.db.has_parent_path())
        fs::create_directories(config_.db.parent_path());
    // A database this start creates and cannot finish (a full disk, a missing table) is removed
    // again, so that the next start does not find an empty file and take it for a database.
    const bool fresh = !fs::exists(config_.db);
    try {
        db_ = std::make_unique<Database>(config_.db.string());
        StaticTables tables = StaticTables::load(config_.tables);
        config_.http.imgPrefix = config_.game.imgPrefix;
        config_.game.pics = config_.http.pics;
        config_.game.readerPath = config_.db.string();
        game_ = std::make_unique<GameService>(*db_, std::move(tables), config_.game, clock);
        game_->prepare();
        db_->execScript("PRAGMA wal_autocheckpoint=0", "hand checkpoints to their own thread");
        checkpointer_ = std::make_unique<Checkpointer>(config_.db.string());
    } catch (...) {
        checkpointer_.reset();
        game_.reset();
        db_.reset();
        if (fresh) {
            std::error_code ec;
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                fs::remove(config_.db.string() + suffix, ec);
        }
        throw;
    }
    http_ = std::make_unique<HttpFront>(*game_, config_.http, clock);
    chat_ = std::make_unique<ChatRelay>(config_.chat, clock);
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
    running_ = true;
}

void VarnokServer::stop() {
    if (!running_)
        return;
    running_ = false;
    http_->stop();
    chat_->stop();
}

} // namespace server
