/*
 * Merges the symbols of the added libraries into one index by name and passes creation on to the
 * library that defines the name. An unknown name gives null or none, and so does asking the
 * library for the wrong kind of object.
 */
#include "engine/skin/ClassSpace.h"

#include "engine/skin/SkinLibrary.h"

namespace engine::skin {

ClassSpace& ClassSpace::application() {
    static ClassSpace space;
    return space;
}

void ClassSpace::add(const std::shared_ptr<SkinLibrary>& lib) {
    if (!lib)
        return;
    libraries_.push_back(lib);
    // kind() always has a value here, since load() enters each listed name in the symbol map as
    // well.
    for (auto& name : lib->symbolNames())
        defs_.emplace(name, Definition{*lib->kind(name), lib});
}

// Clips hold their library weakly, so once its last owner is gone, clips still in use get no new
// child instances.
void ClassSpace::clear() {
    defs_.clear();
    libraries_.clear();
}

std::optional<ClassSpace::Definition> ClassSpace::getDefinition(const std::string& name) const {
    auto it = defs_.find(name);
    if (it == defs_.end())
        return std::nullopt;
    return it->second;
}

std::shared_ptr<Clip> ClassSpace::createClip(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->createClip(name) : nullptr;
}
std::shared_ptr<BitmapData> ClassSpace::createBitmapData(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->createBitmapData(name) : nullptr;
}
std::shared_ptr<SoundBytes> ClassSpace::createSound(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->createSound(name) : nullptr;
}
std::optional<Rectangle> ClassSpace::scale9Grid(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->scale9Grid(name) : std::nullopt;
}

} // namespace engine::skin
