/*
 * Builds the screen's layer stack and keeps one shared AppLayer for app(). The shared pointer sits
 * in a function-local static, so it exists from the first call, whichever of app() and releaseIf()
 * comes first.
 */
#include "common/view/AppLayer.h"

namespace common {
namespace {
std::shared_ptr<AppLayer>& shared() {
    static std::shared_ptr<AppLayer> layer;
    return layer;
}

std::shared_ptr<engine::Sprite> layer(const char* name, bool mouse) {
    auto s = engine::make<engine::Sprite>();
    s->setName(name);
    s->setMouseEnabled(mouse);
    s->setMouseChildren(mouse);
    return s;
}
} // namespace

AppLayer::AppLayer() {
    setName("AppLayer");
}

void AppLayer::initialize() {
    LAYER_BG = layer("LAYER_BG", true);
    LAYER_MAIN = layer("LAYER_MAIN", true);
    LAYER_MENU = layer("LAYER_MENU", true);
    LAYER_PANEL = layer("LAYER_PANEL", true);
    LAYER_TIP = layer("LAYER_TIP", false);
    LAYER_MOUSE = layer("LAYER_MOUSE", false);
    // Children added later are drawn on top, so this order is the stacking order.
    for (auto& l : {LAYER_BG, LAYER_MAIN, LAYER_MENU, LAYER_PANEL, LAYER_TIP, LAYER_MOUSE})
        addChild(l);
}

std::shared_ptr<AppLayer> AppLayer::app() {
    auto& l = shared();
    if (!l)
        l = engine::make<AppLayer>();
    return l;
}

// The comparison keeps a layer being torn down from dropping a newer shared one.
void AppLayer::releaseIf(const std::shared_ptr<AppLayer>& layer) {
    if (shared() == layer)
        shared().reset();
}

} // namespace common
