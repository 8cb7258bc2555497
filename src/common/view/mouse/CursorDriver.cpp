/*
 * Swaps the pointer for an object's own graphic while the mouse is over it. regist() stores an
 * entry under the object's address and listens for mouse-over and mouse-out; onOver() and onOut()
 * look the entry up by the event's current target. All entries share one MoMouseCursor, which is
 * moved in and out of the layer given to startup(). Until startup() has been called, or once that
 * layer is gone, onOver() does nothing.
 */
#include "common/view/mouse/CursorDriver.h"

#include "engine/display/InputEvents.h"
#include "engine/platform/Platform.h"
#include "mkit/utils/core/SingletonPool.h"

namespace common {

void CursorDriver::startup(const std::shared_ptr<engine::DisplayContainer>& layer) {
    layer_ = layer;
}

std::shared_ptr<MoMouseCursor> CursorDriver::cursor() const {
    return mkit::SPP::get<MoMouseCursor>();
}

void CursorDriver::regist(const std::shared_ptr<engine::DisplayObject>& disobj,
                          std::shared_ptr<engine::DisplayObject> cursor, bool hideMouse) {
    if (!disobj)
        return;
    // Entries of objects that are gone go first: a new object may live at an old address.
    std::erase_if(entries_, [](const auto& e) { return e.second.obj.expired(); });
    entries_[disobj.get()] = Entry{disobj, std::move(cursor), hideMouse};
    disobj->addEventListener(engine::MouseEvent::MOUSE_OVER,
                             engine::bind(this, &CursorDriver::onOver));
    disobj->addEventListener(engine::MouseEvent::MOUSE_OUT,
                             engine::bind(this, &CursorDriver::onOut));
}

void CursorDriver::remove(const std::shared_ptr<engine::DisplayObject>& disobj) {
    if (!disobj)
        return;
    engine::MouseEvent out(engine::MouseEvent::MOUSE_OUT, true);
    // Sent while the entry and listeners still exist, because onOut() needs the entry to bring the
    // system pointer back. Other mouse-out listeners on the object receive this event too.
    disobj->dispatchEvent(out);
    unlisten(*disobj);
    entries_.erase(disobj.get());
}

void CursorDriver::unlisten(engine::EventDispatcher& obj) {
    obj.removeEventListener(engine::MouseEvent::MOUSE_OVER,
                            engine::bind(this, &CursorDriver::onOver));
    obj.removeEventListener(engine::MouseEvent::MOUSE_OUT,
                            engine::bind(this, &CursorDriver::onOut));
}

void CursorDriver::onOver(engine::Event& e) {
    auto* obj = dynamic_cast<engine::DisplayObject*>(e.currentTarget());
    auto it = entries_.find(obj);
    auto layer = layer_.lock();
    // Checked before the system pointer is touched, so it is not hidden when there is no layer to
    // show a replacement in.
    if (it == entries_.end() || it->second.obj.expired() || !layer)
        return;
    engine::Platform::current().showCursor(!it->second.hideMouse);
    auto c = cursor();
    // Needed on each mouse-over: the cursor is shared, and it drops its graphic whenever it leaves
    // the stage.
    c->importDisplayObject(it->second.cursor);
    layer->addChild(c);
}

void CursorDriver::onOut(engine::Event& e) {
    auto* obj = dynamic_cast<engine::DisplayObject*>(e.currentTarget());
    auto it = entries_.find(obj);
    if (it == entries_.end()) {
        // The object has outlived its entry, so its listeners are taken off here.
        if (obj)
            unlisten(*obj);
        return;
    }
    // Done before the layer is looked at, so the system pointer returns even if the layer no
    // longer exists.
    if (it->second.hideMouse)
        engine::Platform::current().showCursor(true);
    auto c = cursor();
    // The parent check limits removal to a cursor that is really in this layer.
    if (auto layer = layer_.lock(); layer && c->parent() == layer.get())
        layer->removeChild(c);
}

} // namespace common
