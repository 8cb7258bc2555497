/*
 * Works through a resource list with one file loader at a time. next() passes over records that
 * are already loaded and starts a loader for the first that is not; fileComplete() files the
 * record and moves position_ on, while fileError() leaves position_ alone, so next() tries the
 * same record with a new loader. position_, current_ and loader_ belong together and change only
 * along this path.
 */
#include "common/net/resource/ResourceLoader.h"

#include "common/manager/resource/RM.h"
#include "common/net/resource/ResourceType.h"
#include "common/system/SysSetting.h"
#include "mkit/utils/debug/CT.h"

#include <stdexcept>

namespace common {

void ResourceLoader::load(ResourceList list, Complete complete, Progress progress, Error error) {
    list_ = std::move(list);
    position_ = 0;
    finishedBytes_ = 0;
    // The callbacks must be in place before next(), which completes inside this call when the list
    // is empty or wholly loaded.
    MoLoader::load("", std::move(complete), std::move(progress), std::move(error));
    next();
}

void ResourceLoader::next() {
    for (;;) {
        if (position_ >= static_cast<std::int32_t>(list_.size())) {
            current_.reset();
            // Fetched before removeHandler(), and called after it, so that a callback that starts
            // a new load() does not lose its new handlers.
            auto done = onComplete();
            removeHandler();
            if (done)
                done();
            return;
        }
        current_ = list_[static_cast<std::size_t>(position_)];
        if (!current_->loaded())
            break;
        // Skipped records count as finished bytes, because allBytesTotal() includes their size
        // too.
        finishedBytes_ += current_->size;
        ++position_;
    }
    auto loader = ResourceType::createLoader(current_->type);
    if (!loader) {
        std::string msg = "资源" + current_->src + "的类型[" + current_->type + "]无法加载";
        current_->setFailed(true);
        if (onGiveUp)
            onGiveUp(msg);
        throw std::runtime_error(msg);
    }
    if (loader_)
        retired_ = std::move(loader_);
    loader_ = loader;
    loader->load(
        current_->src, [this] { fileComplete(); }, [this] { fileProgress(); },
        [this](engine::IOErrorEvent& e) { fileError(e); });
}

void ResourceLoader::fileProgress() {
    if (loader_ && loader_->bytesTotal() > 0 && current_)
        current_->size = loader_->bytesTotal();
    if (auto p = onProgress())
        p();
}

void ResourceLoader::fileComplete() {
    ++position_;
    finishedBytes_ += loader_->bytesTotal();
    auto data = loader_->getData();
    // loader_ must be empty before progress is read again: its bytes are now in finishedBytes_,
    // and allBytesLoaded() would count them twice.
    retired_ = std::move(loader_);
    auto record = current_;
    record->setData(std::move(data));
    RM::getInstance()->add(record);
    next();
}

void ResourceLoader::fileError(engine::IOErrorEvent&) {
    retired_ = std::move(loader_);
    retired_->unload();
    // With maxRetry 3, failures at retryCount 0, 1 and 2 are retried and the fourth gives up.
    if (current_->retryCount < SysSetting::maxRetry) {
        mkit::CT::trace("资源" + current_->src +
                        "加载失败！重试: " + std::to_string(current_->retryCount + 1));
        ++current_->retryCount;
        next();
        return;
    }
    std::string msg = "资源" + current_->src + "加载失败!";
    current_->setFailed(true); // given up: the byte totals leave it out from now on
    if (onGiveUp)
        onGiveUp(msg);
    throw std::runtime_error(msg);
}

// The sum can change during a load, since fileProgress() replaces a listed size with the real one.
std::uint32_t ResourceLoader::allBytesTotal() const {
    std::int64_t sum = 0;
    for (auto& r : list_)
        if (r->size != 0 && !r->failed())
            sum += r->size;
    return static_cast<std::uint32_t>(sum);
}

std::uint32_t ResourceLoader::allBytesLoaded() const {
    std::int64_t v = finishedBytes_;
    if (loader_)
        v += loader_->bytesLoaded();
    return static_cast<std::uint32_t>(v);
}

// With a loaded record of 100 bytes and 150 of 300 bytes fetched for the next, this gives 250 /
// 400 = 0.625. A total of 0 gives 0 instead of a division by zero.
double ResourceLoader::loadedPercent() const {
    auto total = allBytesTotal();
    return total == 0 ? 0.0 : static_cast<double>(allBytesLoaded()) / total;
}

void ResourceLoader::stopLoad() {
    if (loader_)
        loader_->stopLoad();
}

} // namespace common
