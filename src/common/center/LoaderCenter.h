#pragma once
// The one place where resource requests start: by list, by group or for the start-up group.
#include "common/net/resource/ResourceLoader.h"
#include "mkit/utils/core/Singleton.h"

namespace common {

class LoaderCenter : public mkit::SingletonOf<LoaderCenter> {
public:
    using Complete = mkit::MoLoader::Complete;
    using Progress = mkit::MoLoader::Progress;
    using Error = mkit::MoLoader::Error;

    // The returned loader is the caller's to keep while it runs (progress reads it).
    std::shared_ptr<ResourceLoader>
    load(ResourceList list, Complete complete = nullptr, Progress progress = nullptr,
         Error error = nullptr, std::function<void(const std::string&)> onGiveUp = nullptr);
    std::shared_ptr<ResourceLoader> loadTeam(const std::string& team, Complete complete = nullptr,
                                             Progress progress = nullptr, Error error = nullptr);
    std::shared_ptr<ResourceLoader>
    loadWhenStart(Complete complete = nullptr, Progress progress = nullptr, Error error = nullptr,
                  std::function<void(const std::string&)> onGiveUp = nullptr);
};

} // namespace common
