/*
 * Runs one fetch at a time for a loader and reports it through the stored callbacks. load keeps
 * the callbacks and the address, then calls the subclass's doLoad, which can use startFetch to
 * take the bytes directly or startFetchMade to build the content on a worker first. Both end in
 * completeHandler or errorHandler. fetchSerial_ ties content made on a worker to the fetch that
 * asked for it.
 */
#include "mkit/net/base/MoLoader.h"

#include "engine/core/Loop.h"
#include "mkit/utils/debug/CT.h"

#include <limits>
#include <stdexcept>

namespace mkit {
namespace {
// Caps at the largest 32-bit value: 3000000000 becomes 2147483647.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
}
} // namespace

MoLoader::~MoLoader() {
    stopFetch();
}

void MoLoader::load(const std::string& source, Complete complete, Progress progress, Error error) {
    complete_ = std::move(complete);
    progress_ = std::move(progress);
    error_ = std::move(error);
    src_ = source;
    // Comes last because the fetch reads src_ and its handlers read the callbacks.
    doLoad();
}

void MoLoader::completeHandler() {
    if (!complete_)
        return;
    // A copy is run because the callback may call load or removeHandler, which would replace the
    // function while it is executing.
    auto fn = complete_;
    fn();
    removeHandler();
}

void MoLoader::errorHandler(engine::IOErrorEvent& e) {
    CT::trace("加载" + src_ + "出错!:" + e.text);
    if (error_) {
        auto fn = error_;
        fn(e);
    }
    removeHandler();
}

void MoLoader::progressHandler(const engine::ProgressEvent* e) {
    // Without an event the last counts stand and the callback still runs.
    if (e) {
        bytesLoaded_ = clamp32(e->bytesLoaded);
        bytesTotal_ = clamp32(e->bytesTotal);
    }
    if (progress_) {
        auto fn = progress_;
        fn();
    }
}

void MoLoader::removeHandler() {
    complete_ = nullptr;
    progress_ = nullptr;
    error_ = nullptr;
}

void MoLoader::startFetch(std::function<void(std::string)> arrived) {
    stopFetch();
    engine::FetchHandlers h;
    // Each handler keeps the loader alive while it runs: a callback may drop its last owner.
    h.done = [this, arrived = std::move(arrived)](std::string bytes) {
        auto keep = weak_from_this().lock();
        try {
            arrived(std::move(bytes));
        } catch (const std::runtime_error& ex) {
            // Content that cannot be made from the bytes is reported in the same way as a failed
            // transfer.
            engine::IOErrorEvent e(ex.what());
            errorHandler(e);
            return;
        }
        completeHandler();
    };
    h.progress = [this](std::int64_t loaded, std::int64_t total) {
        auto keep = weak_from_this().lock();
        engine::ProgressEvent e(loaded, total);
        progressHandler(&e);
    };
    h.error = [this](const std::string& text) {
        auto keep = weak_from_this().lock();
        engine::IOErrorEvent e(text);
        errorHandler(e);
    };
    fetch_ = engine::Fetcher::fetch(src_, std::move(h), remoteOnly_);
}

void MoLoader::startFetchMade(std::function<std::any(const std::string&)> make,
                              std::function<void(std::any)> take) {
    stopFetch();
    // Read after stopFetch has raised it, so it names this fetch. If this one is 1 and a restart
    // makes it 2, content made for 1 is dropped.
    std::uint64_t serial = fetchSerial_;
    engine::FetchHandlers h;
    h.done = [this, serial, make = std::move(make), take = std::move(take)](std::string bytes) {
        std::weak_ptr<MoLoader> weak = weak_from_this();
        struct Made {
            std::any content;
            std::string error;
        };
        // Shared, so that copying the job does not copy the bytes.
        auto input = std::make_shared<const std::string>(std::move(bytes));
        engine::Loop::current().offload(
            [weak, serial, input, make, take]() -> std::function<void()> {
                auto made = std::make_shared<Made>();
                try {
                    made->content = make(*input);
                } catch (const std::runtime_error& ex) {
                    // The error crosses to the loop as text, because errorHandler must run there
                    // and not on the worker.
                    made->error = ex.what();
                }
                return [weak, serial, made, take] {
                    // The worker holds just a weak reference; this lock keeps the loader alive
                    // until its callbacks have returned.
                    auto self = weak.lock();
                    if (!self || self->fetchSerial_ != serial)
                        return; // stopped, restarted or gone meanwhile
                    self->fetch_.reset();
                    if (!made->error.empty()) {
                        engine::IOErrorEvent e(made->error);
                        self->errorHandler(e);
                        return;
                    }
                    try {
                        take(std::move(made->content));
                    } catch (const std::runtime_error& ex) {
                        engine::IOErrorEvent e(ex.what());
                        self->errorHandler(e);
                        return;
                    }
                    self->completeHandler();
                };
            },
            "loaded " + src_, "loader");
    };
    h.progress = [this](std::int64_t loaded, std::int64_t total) {
        auto keep = weak_from_this().lock();
        engine::ProgressEvent e(loaded, total);
        progressHandler(&e);
    };
    h.error = [this](const std::string& text) {
        auto keep = weak_from_this().lock();
        engine::IOErrorEvent e(text);
        errorHandler(e);
    };
    fetch_ = engine::Fetcher::fetch(src_, std::move(h), remoteOnly_);
}

void MoLoader::stopFetch() {
    // Raised even when no transfer is held, so content still being made on a worker becomes
    // outdated as well.
    ++fetchSerial_;
    if (fetch_) {
        fetch_->cancel();
        fetch_.reset();
    }
}

} // namespace mkit
