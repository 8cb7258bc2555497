#pragma once
// The ground view on the screen and the characters standing on it, as the screen tests find them.
#include "common/view/AppLayer.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"

#include <memory>
#include <string>

namespace screentest {

// The ground view: the main layer's only child once the player has logged in.
inline std::shared_ptr<mygame::GroundView> shownGround() {
    return std::dynamic_pointer_cast<mygame::GroundView>(
        common::AppLayer::app()->LAYER_MAIN->getChildAt(0));
}

// The view of the character with this id on the shown ground, or none.
inline std::shared_ptr<mygame::CharacterView> characterOn(const std::string& id) {
    auto ground = shownGround();
    if (!ground)
        return nullptr;
    for (auto& c : ground->charContainer->children())
        if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
            v && v->user->user_id == id)
            return v;
    return nullptr;
}

// Whether the ground shows its site whole: the picture in (or its error mark) with the
// edge buttons placed around it, and every character's portrait in (or its error mark). The
// picture and the portraits come over the network after the site's record, each on its own.
inline bool groundShown() {
    auto ground = shownGround();
    // Built behind the fading login panel, the view shows once the fade has ended.
    if (!ground || !ground->visible() || !ground->bg ||
        !(ground->bg->loaded() || ground->bg->errorMark()) || !ground->btnContainer ||
        ground->btnContainer->numChildren() != 4 || !ground->charContainer)
        return false;
    for (auto& c : ground->charContainer->children())
        if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
            v && !v->errorMark && !(v->bitmap && v->bitmap->bitmapData()))
            return false;
    return true;
}

} // namespace screentest
