#pragma once
// Every symbol of every loaded skin library, by name: the application's class space.
#include "engine/core/Geometry.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Clip.h"
#include "engine/loader/SoundBytes.h"
#include "engine/skin/SymbolData.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::skin {

class SkinLibrary;

class ClassSpace {
public:
    static ClassSpace& application();

    // Registers every symbol of the library; a name already defined keeps its first definition.
    void add(const std::shared_ptr<SkinLibrary>& library);
    void clear();

    struct Definition {
        SymbolKind kind;
        std::shared_ptr<const SkinLibrary> library;
    };
    std::optional<Definition> getDefinition(const std::string& name) const;
    bool hasDefinition(const std::string& name) const { return getDefinition(name).has_value(); }

    std::shared_ptr<Clip> createClip(const std::string& name) const;
    std::shared_ptr<BitmapData> createBitmapData(const std::string& name) const;
    std::shared_ptr<SoundBytes> createSound(const std::string& name) const;
    std::optional<Rectangle> scale9Grid(const std::string& name) const;

private:
    std::map<std::string, Definition> defs_;
    std::vector<std::shared_ptr<SkinLibrary>> libraries_;
};

} // namespace engine::skin
