#pragma once
// Cursors of their own for display objects: while the pointer is over a registered object the
// shared MoMouseCursor shows the object's graphic in the cursor layer, and the system pointer is
// hidden if asked. Moving between the object's children takes the cursor out and puts it back at
// once (mouse-out, then mouse-over).
#include "common/view/mouse/MoMouseCursor.h"
#include "engine/display/DisplayContainer.h"
#include "mkit/utils/core/Singleton.h"

#include <map>
#include <memory>

namespace common {

class CursorDriver : public mkit::SingletonOf<CursorDriver>,
                     public std::enable_shared_from_this<CursorDriver> {
public:
    // The layer into which the cursor goes (held weakly: the layer tree owns it).
    void startup(const std::shared_ptr<engine::DisplayContainer>& layer);

    // Sets the object's entry (replacing an earlier one).
    void regist(const std::shared_ptr<engine::DisplayObject>& disobj,
                std::shared_ptr<engine::DisplayObject> cursor, bool hideMouse = true);
    // Takes a cursor shown for the object down (a mouse-out on it), then forgets it.
    void remove(const std::shared_ptr<engine::DisplayObject>& disobj);
    bool registered(const engine::DisplayObject* disobj) const { return entries_.count(disobj); }

    // The shared cursor (from the shared-instance pool).
    std::shared_ptr<MoMouseCursor> cursor() const;

private:
    struct Entry {
        std::weak_ptr<engine::DisplayObject> obj;
        std::shared_ptr<engine::DisplayObject> cursor;
        bool hideMouse = true;
    };
    void onOver(engine::Event& e);
    void onOut(engine::Event& e);
    void unlisten(engine::EventDispatcher& obj);

    std::weak_ptr<engine::DisplayContainer> layer_;
    std::map<const engine::DisplayObject*, Entry> entries_;
};

} // namespace common
