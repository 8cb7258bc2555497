#include "common/manager/resource/ConfigManager.h"

#include "mkit/utils/Paster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace common {
namespace {
// Reads the text as a number the way the game's runtime does: surrounding blanks allowed,
// anything else left over makes it not a number.
bool readNumber(const std::string& s, double& out) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) {
        out = 0; // an empty text reads as 0
        return true;
    }
    std::size_t b = s.find_last_not_of(" \t\r\n");
    std::string t = s.substr(a, b - a + 1);
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == 0 && std::isfinite(out);
}
std::int32_t toInt32(double v) {
    if (!std::isfinite(v))
        return 0;
    v = std::trunc(v);
    // Wraps like the runtime's int() for values outside 32 bits.
    double m = std::fmod(v, 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}
} // namespace

std::int32_t ConfigManager::sizeFormat(const std::string& size) {
    // One conversion for every size text: the resource list reads its sizes like everyone else.
    return mkit::Paster::sizeFormat(size);
}

void ConfigManager::setup(const pugi::xml_document& doc) {
    doc_.reset(doc);
    for (auto node : doc_.child("config").children("resource")) {
        auto r = std::make_shared<ResourceVo>();
        r->id = node.attribute("id").as_string();
        r->src = node.attribute("src").as_string();
        r->type = node.attribute("type").as_string();
        r->team = node.attribute("team").as_string();
        r->param = node.attribute("param").as_string();
        double lws = 0;
        std::string l = node.attribute("loadwhenstart").as_string();
        r->loadwhenstart = (!l.empty() && readNumber(l, lws)) ? toInt32(lws) : 0;
        r->size = sizeFormat(node.attribute("size").as_string());
        list_.push_back(std::move(r));
    }
}

std::shared_ptr<ResourceVo> ConfigManager::getResource(const std::string& id) const {
    for (auto& r : list_)
        if (r->id == id)
            return r;
    return nullptr;
}

ResourceList ConfigManager::getResourceTeam(const std::string& team) const {
    ResourceList out;
    for (auto& r : list_)
        if (r->team == team)
            out.push_back(r);
    return out;
}

ResourceList ConfigManager::getResourceWhenStart() const {
    ResourceList out;
    for (auto& r : list_)
        if (r->loadwhenstart != 0)
            out.push_back(r);
    return out;
}

} // namespace common
