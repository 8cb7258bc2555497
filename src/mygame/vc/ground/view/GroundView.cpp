/*
 * Builds the layered ground for a map, keeps its characters stacked by y and reports when the
 * picture is in. importMap discards the old layers and starts the new picture; its completion
 * event then fires onBgLoaded once, so the callback has to be set again for each import.
 */
#include "mygame/vc/ground/view/GroundView.h"

#include <algorithm>

namespace mygame {

namespace {
std::shared_ptr<mkit::MoSprite> container(const char* name) {
    auto c = engine::make<mkit::MoSprite>();
    c->setName(name);
    return c;
}
} // namespace

GroundView::GroundView() {
    setName("GroundView");
}

void GroundView::reveal() {
    // A view already visible sends no SHOWN, so repeated calls are harmless.
    if (visible())
        return;
    setVisible(true);
    engine::Event shown(SHOWN);
    dispatchEvent(shown);
}

void GroundView::importMap(const std::shared_ptr<MapVo>& map) {
    mapVo = map;
    for (auto* c : {&bgContainer, &charContainer, &btnContainer})
        if (*c) {
            (*c)->dispose();
            c->reset();
        }
    bg.reset();
    bgContainer = container("bgContainer");
    charContainer = container("charContainer");
    btnContainer = container("btnContainer");
    addChild(bgContainer);
    addChild(charContainer);
    addChild(btnContainer);
    bg = engine::make<mkit::NetImg>();
    bg->setName("bg");
    // Listening starts before load, so an early completion is not missed.
    bg->addEventListener(engine::Event::COMPLETE, engine::bind(this, &GroundView::onBgComplete));
    bgContainer->addChild(bg);
    if (map)
        bg->load(map->img);
}

void GroundView::sortDepth() {
    if (!charContainer)
        return;
    // The list is kept between sorts: a frame's sort allocates nothing once it has grown.
    order_.assign(charContainer->children().begin(), charContainer->children().end());
    // Stable, so characters at equal y keep their order and do not swap places from sort to sort.
    // Children at y 30, 10, 20 become 10, 20, 30.
    std::stable_sort(order_.begin(), order_.end(),
                     [](const auto& a, const auto& b) { return a->y() < b->y(); });
    for (int i = 0; i < static_cast<int>(order_.size()); ++i)
        if (charContainer->getChildAt(i) != order_[i])
            charContainer->setChildIndex(order_[i], i);
    // Drops the references to the characters but keeps the vector's capacity.
    order_.clear();
}

void GroundView::onBgComplete(engine::Event& e) {
    // A completion from a picture that has since been replaced must not fire the new map's
    // callback.
    if (e.target() != bg.get())
        return;
    // Taken out before the call, so the callback can set a new onBgLoaded without it being wiped
    // afterwards.
    auto fn = std::move(onBgLoaded);
    onBgLoaded = nullptr;
    if (fn)
        fn();
}

} // namespace mygame
