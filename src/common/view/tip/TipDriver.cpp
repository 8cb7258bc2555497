/*
 * Keeps a table of entries keyed by object address and turns roll events into showing and hiding
 * of tips. A roll-over leads through showTip, which fills the tip with the entry's data, to tipIn,
 * which places it; roll-out and leaving the stage lead through hideTip to tipOut. The table holds
 * objects weakly, so each lookup goes through entryOf, which discards dead entries. startup has to
 * come first, as without a layer tipIn and tipOut do nothing.
 */
#include "common/view/tip/TipDriver.h"

#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"

namespace common {

void TipDriver::startup(const std::shared_ptr<engine::DisplayContainer>& container) {
    layer_ = container;
}

void TipDriver::regist(const std::shared_ptr<engine::DisplayObject>& disobj,
                       std::shared_ptr<BaseTip> tip, mkit::AnyValue data, int direction, bool onObj,
                       bool onMouse) {
    if (!disobj || !tip)
        return;
    // Entries of objects that are gone go first: a new object may live at an old address.
    std::erase_if(entries_, [](const auto& e) { return e.second.obj.expired(); });
    Entry entry{disobj, std::move(tip), std::move(data), direction, onObj, onMouse};
    // A second registration swaps tip, data and placement in place; the roll listeners are already
    // on the object, so they are not added again.
    if (auto* known = entryOf(disobj.get())) {
        entry.watched = known->watched; // its leave-stage listener stays
        *known = std::move(entry);
        return;
    }
    entries_.emplace(disobj.get(), std::move(entry));
    disobj->addEventListener(engine::MouseEvent::ROLL_OVER,
                             engine::bind(this, &TipDriver::onRollOver));
    disobj->addEventListener(engine::MouseEvent::ROLL_OUT,
                             engine::bind(this, &TipDriver::onRollOut));
}

void TipDriver::remove(const std::shared_ptr<engine::DisplayObject>& disobj) {
    if (!disobj)
        return;
    // A watched object takes its tip along. Objects unregister themselves as they leave the
    // stage, from a listener that runs before the driver's own: removed here, that listener of
    // the driver is no longer called in this very dispatch, so the tip is hidden here instead.
    if (auto* entry = entryOf(disobj.get()); entry && entry->watched)
        hideTip(disobj.get());
    disobj->removeEventListener(engine::MouseEvent::ROLL_OVER,
                                engine::bind(this, &TipDriver::onRollOver));
    disobj->removeEventListener(engine::MouseEvent::ROLL_OUT,
                                engine::bind(this, &TipDriver::onRollOut));
    disobj->removeEventListener(engine::Event::REMOVED_FROM_STAGE,
                                engine::bind(this, &TipDriver::onLeftStage));
    // Erased last, because hideTip above still needs the entry to find the tip.
    entries_.erase(disobj.get());
}

void TipDriver::onRollOver(engine::Event& e) {
    auto* obj = dynamic_cast<engine::DisplayObject*>(e.currentTarget());
    if (!obj)
        return;
    showTip(obj);
    // From now on the object's departure hides the tip, since an object taken off the stage may
    // get no roll-out.
    watch(*obj, true);
}

void TipDriver::onRollOut(engine::Event& e) {
    auto* obj = dynamic_cast<engine::DisplayObject*>(e.currentTarget());
    if (!obj)
        return;
    hideTip(obj);
    watch(*obj, false);
}

void TipDriver::onLeftStage(engine::Event& e) {
    auto* obj = dynamic_cast<engine::DisplayObject*>(e.currentTarget());
    // Only the object's own departure counts; an event that came from a descendant has another
    // target.
    if (!obj || e.target() != e.currentTarget())
        return;
    watch(*obj, false);
    hideTip(obj);
}

void TipDriver::watch(engine::DisplayObject& obj, bool on) {
    if (auto* entry = entryOf(&obj))
        entry->watched = on;
    if (on)
        obj.addEventListener(engine::Event::REMOVED_FROM_STAGE,
                             engine::bind(this, &TipDriver::onLeftStage));
    else
        obj.removeEventListener(engine::Event::REMOVED_FROM_STAGE,
                                engine::bind(this, &TipDriver::onLeftStage));
}

TipDriver::Entry* TipDriver::entryOf(const engine::DisplayObject* obj) {
    auto it = entries_.find(obj);
    if (it == entries_.end())
        return nullptr;
    if (it->second.obj.expired()) {
        entries_.erase(it);
        return nullptr;
    }
    return &it->second;
}

const TipDriver::Entry* TipDriver::entryOf(const engine::DisplayObject* obj) const {
    // The cast works because the only member the lookup alters is the mutable entries_; so even
    // registered and isOnTip may drop a dead entry.
    return const_cast<TipDriver*>(this)->entryOf(obj);
}

std::shared_ptr<BaseTip> TipDriver::showTip(const engine::DisplayObject* target) {
    auto* found = entryOf(target);
    if (!found)
        return nullptr;
    Entry& entry = *found;
    auto tip = entry.tip;
    current_ = tip;
    // The data goes in before tipIn runs, since placement reads the tip's width and height, which
    // may depend on it.
    tip->importData(entry.data);
    if (entry.onObj) {
        tipIn(tip, entry.direction, target);
        return tip;
    }
    tipIn(tip, entry.direction);
    if (entry.onMouse) {
        // The bounds limit the tip's position, so they shrink by the tip's size: a 200 by 100 tip
        // on a 1000 by 600 stage may move within 800 by 500.
        if (auto stage = mkit::StageDriver::stage())
            tip->startMoveDrag(false, engine::Rectangle{0, 0, stage->stageWidth() - tip->tipWidth(),
                                                        stage->stageHeight() - tip->tipHeight()});
    }
    return tip;
}

std::shared_ptr<BaseTip> TipDriver::hideTip(const engine::DisplayObject* target) {
    auto* entry = entryOf(target);
    if (!entry)
        return nullptr;
    auto tip = entry->tip;
    // The drag ends while the tip is still on the stage: off the stage stopMoveDrag does nothing,
    // and the hidden tip would go on following the pointer into its next showing.
    if (entry->onMouse && current_)
        current_->stopMoveDrag();
    tipOut(tip);
    tip->resetData();
    return tip;
}

bool TipDriver::isOnTip(const engine::DisplayObject* target) const {
    auto* entry = entryOf(target);
    // One tip can serve many objects, so the entry's data tells whose turn it is. current_ stays
    // set after hideTip, hence the check that it is on the stage.
    return entry && current_ && entry->data == current_->data() && current_->onStage();
}

void TipDriver::tipIn(const std::shared_ptr<BaseTip>& tip, int direction,
                      const engine::DisplayObject* target) {
    auto layer = layer_.lock();
    auto stage = mkit::StageDriver::stage();
    if (!tip || !layer || !stage)
        return;
    layer->addChild(tip);
    // Without a target the anchor is the pointer with zero size, so centring over the target
    // becomes centring on the pointer.
    engine::Point anchor{stage->stageMouseX(), stage->stageMouseY()};
    double sw = 0, sh = 0;
    if (target) {
        anchor = target->localToGlobal({0, 0});
        sw = target->width();
        sh = target->height();
    }
    double x = anchor.x, y = anchor.y;
    const double w = tip->tipWidth(), h = tip->tipHeight(), s = tip->space;
    switch (direction) {
    case TipDirectionType::UP:
        // With an anchor at 100, a target 40 wide and a tip 120 wide, x becomes 60 and both
        // centres lie at 120.
        x += (sw - w) / 2;
        y -= h + s;
        break;
    case TipDirectionType::DOWN: // from the anchor's top edge, as the screens expect
        x += (sw - w) / 2;
        y += s + 10;
        break;
    case TipDirectionType::LEFT:
        x -= w + s;
        y += (sh - h) / 2;
        break;
    case TipDirectionType::RIGHT:
        x += sw + s;
        y += (sh - h) / 2;
        break;
    case TipDirectionType::LEFT_UP_HALF:
        x -= w + s;
        // Four fifths of the tip stand above the anchor and one fifth below it.
        y -= 0.8 * h;
        break;
    case TipDirectionType::LEFT_UP:
        x -= w + s;
        y -= h + s;
        break;
    case TipDirectionType::LEFT_DOWN:
        x -= w + s;
        y += s;
        break;
    case TipDirectionType::RIGHT_UP:
        // Unlike RIGHT, the corner directions ignore the target's size and start from its origin.
        x += s;
        y -= h + s;
        break;
    case TipDirectionType::RIGHT_DOWN:
        x += s + 4;
        y += s + 4;
        break;
    default:
        break;
    }
    tip->setPosition(x, y);
    // Comes last, because it corrects the final position, whichever side was asked for.
    mkit::StageDriver::keepInStage(*tip, 10);
}

void TipDriver::tipOut(const std::shared_ptr<BaseTip>& tip) {
    // The parent check keeps a tip that was never added, or now sits elsewhere, from being removed
    // from this layer.
    if (auto layer = layer_.lock(); tip && layer && tip->parent() == layer.get())
        layer->removeChild(tip);
}

} // namespace common
