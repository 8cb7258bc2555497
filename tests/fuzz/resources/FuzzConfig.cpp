// libFuzzer target: the resource list reader takes any document.
#include "common/manager/resource/ConfigManager.h"
#include "mkit/MkitSetting.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mkit::MkitSetting::traceMode = false; // a trace per faulty input only slows the run
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    common::ConfigManager::getInstance()->destory();
    auto cm = common::ConfigManager::getInstance();
    cm->setup(doc);
    cm->getResourceWhenStart();
    cm->getResourceTeam("login");
    for (auto& r : cm->resourceList())
        common::ConfigManager::sizeFormat(r->src);
    return 0;
}
