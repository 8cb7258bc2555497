/*
 * Fetches the resource list as text, checks that it is XML with a `config` root and hands the
 * document to ConfigManager. The error callback is held twice: the string loader gets it for a
 * failed fetch, and error_ keeps it for text that arrives but does not parse. Exactly one outcome
 * follows loaded(): error or complete.
 */
#include "common/net/resource/ConfigLoader.h"

#include "common/manager/resource/ConfigManager.h"
#include "mkit/utils/debug/CT.h"

namespace common {

void ConfigLoader::loadConfig(const std::string& src, Complete complete, Error error) {
    complete_ = std::move(complete);
    error_ = error;
    loader_->load(
        src, [this] { loaded(); }, nullptr, std::move(error));
}

void ConfigLoader::loaded() {
    pugi::xml_document doc;
    const std::string& text = loader_->text();
    auto result = doc.load_buffer(text.data(), text.size());
    std::string problem;
    if (!result)
        problem = std::string(result.description()) + " at byte " + std::to_string(result.offset);
    else if (!doc.child("config"))
        problem = "its root element is not <config>";
    if (!problem.empty()) {
        std::string msg = loader_->src() + " is not a resource list: " + problem;
        mkit::CT::trace(msg.c_str());
        if (auto e = std::move(error_)) {
            engine::IOErrorEvent ev(msg);
            e(ev);
        }
        return;
    }
    ConfigManager::getInstance()->setup(doc);
    // Moved to a local first, so the callback can start another loadConfig without its new
    // complete_ being overwritten.
    if (auto c = std::move(complete_))
        c();
}

} // namespace common
