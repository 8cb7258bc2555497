#pragma once
// Tips for display objects: for every registered object, which tip to show, with which data and
// on which side. The tip shows on roll-over, hides on roll-out or when the object leaves the
// stage, and either stands against the object or against the pointer (following it, kept inside
// the stage). One tip object usually serves many objects, each with its own data.
#include "common/view/tip/BaseTip.h"
#include "common/view/tip/TipDirectionType.h"
#include "engine/display/DisplayContainer.h"
#include "mkit/utils/core/Singleton.h"

#include <map>
#include <memory>

namespace common {

class TipDriver : public mkit::SingletonOf<TipDriver>,
                  public std::enable_shared_from_this<TipDriver> {
public:
    // The tip layer (held weakly: the layer tree owns it).
    void startup(const std::shared_ptr<engine::DisplayContainer>& container);

    void regist(const std::shared_ptr<engine::DisplayObject>& disobj, std::shared_ptr<BaseTip> tip,
                mkit::AnyValue data = {}, int direction = TipDirectionType::UP, bool onObj = false,
                bool onMouse = true);
    // Unregisters the object; a tip showing for it goes with it.
    void remove(const std::shared_ptr<engine::DisplayObject>& disobj);
    bool registered(const engine::DisplayObject* disobj) const { return entryOf(disobj); }

    // Shows (hides) the tip of a registered object; none for an object that is not registered.
    std::shared_ptr<BaseTip> showTip(const engine::DisplayObject* target);
    std::shared_ptr<BaseTip> hideTip(const engine::DisplayObject* target);
    bool isOnTip(const engine::DisplayObject* target) const;

    // Adds the tip on top of the tip layer and places it against the target (its origin and
    // size) or, without one, against the pointer; then keeps it 10 pixels inside the stage.
    void tipIn(const std::shared_ptr<BaseTip>& tip, int direction = TipDirectionType::UP,
               const engine::DisplayObject* target = nullptr);
    void tipOut(const std::shared_ptr<BaseTip>& tip);

private:
    struct Entry {
        std::weak_ptr<engine::DisplayObject> obj;
        std::shared_ptr<BaseTip> tip;
        mkit::AnyValue data;
        int direction = TipDirectionType::UP;
        bool onObj = false;
        bool onMouse = true;
        // Between its roll-over and its roll-out: its tip shows and its leaving the stage hides it.
        bool watched = false;
    };
    void onRollOver(engine::Event& e);
    void onRollOut(engine::Event& e);
    void onLeftStage(engine::Event& e);
    // Starts (stops) hiding the object's tip when it leaves the stage.
    void watch(engine::DisplayObject& obj, bool on);
    // The live entry of an object; an entry whose object is gone is dropped (another object may
    // come to live at its address).
    Entry* entryOf(const engine::DisplayObject* obj);
    const Entry* entryOf(const engine::DisplayObject* obj) const;

    std::weak_ptr<engine::DisplayContainer> layer_;
    mutable std::map<const engine::DisplayObject*, Entry> entries_;
    std::shared_ptr<BaseTip> current_;
};

} // namespace common
