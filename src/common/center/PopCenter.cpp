/*
 * Shows pop-up panels over one shared mask. popPanel lists a panel and lets it prepare, the
 * prepare-complete event puts it into the container, and the show-out event takes it off the list.
 * Each of these steps also raises, moves or removes the mask to fit the list. startup has to come
 * first, because it supplies both the mask and the container.
 */
#include "common/center/PopCenter.h"

#include "common/event/PanelEvent.h"
#include "common/system/SysSetting.h"
#include "engine/display/Shape.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/utils/debug/CT.h"

#include <algorithm>

namespace common {

void PopCenter::startup(const std::shared_ptr<engine::DisplayContainer>& container) {
    if (!mkit::StageDriver::stage()) {
        mkit::CT::trace("[PopCenter]启用PopCenter需先启动StageDriver");
        return;
    }
    container_ = container;
    if (!mask_) {
        mask_ = engine::make<mkit::MoSprite>();
        mask_->setName("popMask");
        maskRect_ = engine::make<engine::Shape>();
        mask_->addChild(maskRect_);
        // The mask takes the mouse for itself and its children: a click on it reaches nothing.
        mask_->setMouseEnabled(true);
        mask_->setMouseChildren(true);
    }
    // Again at every start-up: the stage driver may be a new one (registering twice keeps one).
    mkit::StageDriver::getInstance()->regist(engine::bind(this, &PopCenter::onResize));
    started_ = true;
}

// The mask is drawn as a 1 x 1 square, so setting its width and height stretches it over the whole
// stage.
void PopCenter::onResize() {
    auto stage = mkit::StageDriver::stage();
    if (!stage || !mask_)
        return;
    mask_->setWidth(stage->stageWidth());
    mask_->setHeight(stage->stageHeight());
}

// Puts the mask on top of the container if it is not there yet. A mask that is already in place
// keeps its index, so callers that need another position set it afterwards.
void PopCenter::raiseMask() {
    auto container = container_.lock();
    if (!container || !mask_ || mask_->parent() == container.get())
        return;
    // The opacity setting applies from the mask's next appearance on.
    if (maskAlpha_ != SysSetting::popMaskAlpha) {
        // The field starts at -1, which makes the first appearance draw the square unless the
        // setting is -1 too.
        maskAlpha_ = SysSetting::popMaskAlpha;
        auto& g = maskRect_->graphics();
        g.clear();
        g.beginFill(0x000000, maskAlpha_);
        g.drawRect(0, 0, 1, 1);
        g.endFill();
        onResize();
    }
    container->addChild(mask_);
}

void PopCenter::removeMask() {
    if (auto container = container_.lock();
        container && mask_ && mask_->parent() == container.get())
        container->removeChild(mask_);
}

// Searches from the top of the list for a panel that is in the container and moves the mask
// directly below it.
void PopCenter::placeMask() {
    auto container = container_.lock();
    if (!container)
        return;
    if (panels_.empty()) {
        removeMask();
        return;
    }
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
        if ((*it)->parent() != container.get())
            continue; // still preparing
        raiseMask();
        // With the mask at 1 and the panel at 3, the mask goes to 2 and the panel ends at 3 again.
        // With the mask at 4 and the panel at 2, the mask goes to 2 and pushes the panel up to 3.
        int panel = container->getChildIndex(*it), mask = container->getChildIndex(mask_);
        // Taking the mask out from below the panel moves the panel down by one.
        container->setChildIndex(mask_, mask < panel ? panel - 1 : panel);
        return;
    }
    raiseMask();
    container->setChildIndex(mask_, container->numChildren() - 1);
}

void PopCenter::popPanel(const std::shared_ptr<BasePopPanel>& panel) {
    if (!panel)
        return;
    raiseMask();
    // The panel is listed and listened to before prepare is called, so a panel that completes
    // within that call is still found.
    panels_.push_back(panel);
    panel->addEventListener(PanelEvent::PANEL_PREPARE_COMPLETE,
                            engine::bind(this, &PopCenter::onPanelComplete));
    panel->prepare();
}

BasePopPanel* PopCenter::panelOf(engine::Event& e) const {
    return dynamic_cast<BasePopPanel*>(e.currentTarget());
}

void PopCenter::onPanelComplete(engine::Event& e) {
    auto* raw = panelOf(e);
    if (!raw)
        return;
    auto it =
        std::find_if(panels_.begin(), panels_.end(), [&](const auto& p) { return p.get() == raw; });
    raw->removeEventListener(PanelEvent::PANEL_PREPARE_COMPLETE,
                             engine::bind(this, &PopCenter::onPanelComplete));
    auto container = container_.lock();
    if (it == panels_.end() || !container)
        return; // closed while it was preparing
    // A counted reference of its own keeps the panel alive through showIn, even if a handler takes
    // it off the list meanwhile.
    auto panel = *it;
    panel->addEventListener(PanelEvent::SHOW_OUT, engine::bind(this, &PopCenter::onPanelShowOut));
    container->addChild(panel);
    raiseMask();
    // The new panel was just added on top, so the second place from the top is right below it.
    // From A, mask, B, panel the order becomes A, B, mask, panel, and a mask that raiseMask has
    // only now added above the panel also ends up below it.
    container->setChildIndex(mask_, container->numChildren() - 2);
    panel->showIn();
}

void PopCenter::onPanelShowOut(engine::Event& e) {
    auto* raw = panelOf(e);
    if (!raw)
        return;
    raw->removeEventListener(PanelEvent::SHOW_OUT, engine::bind(this, &PopCenter::onPanelShowOut));
    std::erase_if(panels_, [&](const auto& p) { return p.get() == raw; });
    placeMask();
}

void PopCenter::closeAll(bool immediately) {
    // Works on a copy, because a show-out event raised inside the loop erases from panels_ and
    // would invalidate the iteration.
    auto panels = panels_;
    for (auto& p : panels) {
        p->removeEventListener(PanelEvent::PANEL_PREPARE_COMPLETE,
                               engine::bind(this, &PopCenter::onPanelComplete));
        if (immediately)
            p->dispose();
        else
            p->showOut();
    }
    panels_.clear();
    removeMask();
}

} // namespace common
