#pragma once
// The one shared cursor object: carries a graphic and, while on the stage, follows the pointer
// with its origin on it. It never takes the mouse itself, so the object under it keeps its clicks
// and the pointer never "leaves" that object for the cursor.
#include "mkit/display/MoSprite.h"

#include <memory>

namespace common {

class MoMouseCursor : public mkit::MoSprite {
public:
    MoMouseCursor();
    void initialize();

    // Takes the present graphic out and shows this one.
    void importDisplayObject(std::shared_ptr<engine::DisplayObject> disobj);
    const std::shared_ptr<engine::DisplayObject>& disobj() const { return disobj_; }

private:
    void onAdded(engine::Event&);
    void onRemoved(engine::Event&);
    std::shared_ptr<engine::DisplayObject> disobj_;
};

} // namespace common
