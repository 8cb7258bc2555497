#pragma once
// The six screen layers, bottom to top: background, main, menu, panel, tip, mouse. The tip and
// mouse layers never take the mouse, neither they nor their children.
#include "engine/display/Sprite.h"

#include <memory>

namespace common {

class AppLayer : public engine::Sprite {
public:
    AppLayer();
    void initialize();

    // The shared instance, made on first use.
    static std::shared_ptr<AppLayer> app();
    // Forgets the shared instance when it is this one.
    static void releaseIf(const std::shared_ptr<AppLayer>& layer);

    std::shared_ptr<engine::Sprite> LAYER_BG;
    std::shared_ptr<engine::Sprite> LAYER_MAIN;
    std::shared_ptr<engine::Sprite> LAYER_MENU;
    std::shared_ptr<engine::Sprite> LAYER_PANEL;
    std::shared_ptr<engine::Sprite> LAYER_TIP;
    std::shared_ptr<engine::Sprite> LAYER_MOUSE;
};

} // namespace common
