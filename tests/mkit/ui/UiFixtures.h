#pragma once
// The UI toolkit tests' skin library (fixtures/ui.skin), loaded once into the class space, and
// captured traces.
#include "engine/display/Clip.h"
#include "engine/skin/SkinLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace uitest {

inline void loadSkin() {
    static bool loaded = false;
    if (loaded)
        return;
    const char* src = std::getenv("VARNOK_SOURCE_DIR");
    auto path = std::filesystem::path(src ? src : ".") / "tests/mkit/ui/fixtures/ui.skin";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    engine::skin::ClassSpace::application().add(
        engine::skin::SkinLibrary::parse(bytes.str(), "ui.skin"));
    loaded = true;
}

// A new instance of a symbol of the test library.
inline std::shared_ptr<engine::Clip> clip(const std::string& symbol) {
    loadSkin();
    auto c = engine::skin::ClassSpace::application().createClip(symbol);
    if (!c)
        throw std::runtime_error("no symbol " + symbol + " in ui.skin");
    return c;
}

// How often `needle` occurs in `text`.
inline int count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace uitest
