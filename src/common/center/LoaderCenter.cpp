/*
 * Turns a request for resources into a new ResourceLoader that has already been told to load when
 * it is returned. The team and start-up requests only look up their list in ConfigManager and hand
 * it to load, so the callbacks are wired in one place. No loader is kept here, and two equal
 * requests make two loaders.
 */
#include "common/center/LoaderCenter.h"

namespace common {

std::shared_ptr<ResourceLoader> LoaderCenter::load(ResourceList list, Complete complete,
                                                   Progress progress, Error error,
                                                   std::function<void(const std::string&)> giveUp) {
    auto loader = std::make_shared<ResourceLoader>();
    // Set before load is called, so that a failure reported during that call already finds it.
    loader->onGiveUp = std::move(giveUp);
    loader->load(std::move(list), std::move(complete), std::move(progress), std::move(error));
    return loader;
}

std::shared_ptr<ResourceLoader> LoaderCenter::loadTeam(const std::string& team, Complete complete,
                                                       Progress progress, Error error) {
    return load(ConfigManager::getInstance()->getResourceTeam(team), std::move(complete),
                std::move(progress), std::move(error));
}

std::shared_ptr<ResourceLoader>
LoaderCenter::loadWhenStart(Complete complete, Progress progress, Error error,
                            std::function<void(const std::string&)> giveUp) {
    return load(ConfigManager::getInstance()->getResourceWhenStart(), std::move(complete),
                std::move(progress), std::move(error), std::move(giveUp));
}

} // namespace common
