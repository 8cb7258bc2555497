#pragma once
// Fetches a list of resources strictly one after another, retrying a failed file, keeping a byte
// count for progress, and filing every finished record with its typed manager (RM).
#include "common/manager/resource/ConfigManager.h"
#include "mkit/net/base/MoLoader.h"

namespace common {

class ResourceLoader : public mkit::MoLoader {
public:
    void load(ResourceList list, Complete complete = nullptr, Progress progress = nullptr,
              Error error = nullptr);

    std::uint32_t allBytesTotal() const;
    std::uint32_t allBytesLoaded() const;
    double loadedPercent() const;
    void stopLoad() override;
    std::any getData() const override { return list_; }
    const ResourceList& list() const { return list_; }

    // Called with the error text just before the request gives up on a file whose retries are
    // used up (the request's own error callback is never called). The launchers use it to end
    // with a message instead of waiting forever.
    std::function<void(const std::string&)> onGiveUp;

private:
    void next();
    void fileProgress();
    void fileComplete();
    void fileError(engine::IOErrorEvent& e);

    ResourceList list_;
    std::shared_ptr<ResourceVo> current_;
    std::int32_t position_ = 0;
    std::shared_ptr<mkit::MoLoader> loader_;
    // A finished file loader is kept until the next one starts: it is still on the call stack.
    std::shared_ptr<mkit::MoLoader> retired_;
    std::int32_t finishedBytes_ = 0;
};

} // namespace common
