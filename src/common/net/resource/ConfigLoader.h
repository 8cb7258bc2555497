#pragma once
// Fetches the resource list and hands it to ConfigManager.
#include "mkit/net/MoStringLoader.h"
#include "mkit/utils/core/Singleton.h"

namespace common {

class ConfigLoader : public mkit::SingletonOf<ConfigLoader> {
public:
    using Complete = std::function<void()>;
    using Error = mkit::MoLoader::Error;

    // Fetches the text, parses it and calls ConfigManager::setup, then `complete`. A text that is
    // not a resource list (not XML, or no `config` root) is reported through `error` with what is
    // wrong and where, instead of an empty list that would wait for nothing.
    void loadConfig(const std::string& src, Complete complete = nullptr, Error error = nullptr);

private:
    void loaded();
    std::shared_ptr<mkit::MoStringLoader> loader_ = std::make_shared<mkit::MoStringLoader>();
    Complete complete_;
    Error error_;
};

} // namespace common
