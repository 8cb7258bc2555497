#pragma once
// Keeps a pop-up panel's origin on the stage centre, now and at every resize, until removed.
// The game's panels draw their UI around their own origin, so this centres the whole window.
#include "engine/core/Callback.h"
#include "engine/display/DisplayObject.h"

#include <memory>

namespace mygame {

class StageCentre {
public:
    // Registers the placement with StageDriver; it runs at once.
    void hold(const std::shared_ptr<engine::DisplayObject>& panel);
    // Unregisters it; releasing twice does nothing.
    void release();
    ~StageCentre() { release(); }

private:
    std::weak_ptr<engine::DisplayObject> panel_;
    engine::Callback<> place_;
    bool held_ = false;
};

} // namespace mygame
