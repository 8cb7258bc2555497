// Fuzz target of the resource list loader: any bytes as config.xml, read from a real file through
// the loader the launchers use, either end in the completion (the list filed, its start-up and
// login groups and size texts computable) or in the error callback, exactly once each time.
#include "common/manager/resource/ConfigManager.h"
#include "common/net/resource/ConfigLoader.h"
#include "engine/core/Loop.h"
#include "engine/loader/Fetcher.h"
#include "mkit/MkitSetting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
const std::filesystem::path& folder() {
    static const std::filesystem::path f = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("varnok-fuzz-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Loop loop(engine::Loop::Time::Virtual);
    mkit::MkitSetting::traceMode = false;
    {
        std::ofstream out(folder() / "config.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Fetcher::setBase(folder().string());
    common::ConfigManager::getInstance()->destory();
    int completed = 0, failed = 0;
    common::ConfigLoader::getInstance()->loadConfig(
        "config.xml", [&] { ++completed; }, [&](engine::IOErrorEvent&) { ++failed; });
    if (!loop.waitUntil([&] { return completed + failed > 0; }, 10000))
        std::abort();
    loop.waitUntil([] { return false; }, 0); // nothing more arrives
    if (completed + failed != 1)
        std::abort();
    if (completed) {
        auto cm = common::ConfigManager::getInstance();
        cm->getResourceWhenStart();
        cm->getResourceTeam("login");
        for (auto& r : cm->resourceList())
            common::ConfigManager::sizeFormat(r->src);
    }
    return 0;
}
