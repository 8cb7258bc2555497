/*
 * Turns raw keyboard events from the stage into this object's own events. The constructor hooks
 * two weak listeners to the stage, which filter each event by code, modifiers and state and then
 * hand over to down() or up(). Both listener objects are kept as members because dispose() needs
 * the same ones to take them off again.
 */
#include "mkit/utils/Key.h"

#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/event/KeyEvent.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mkit {
namespace {
// A listener that calls `fn` on `self` while `alive` lives, keyed apart from every other.
engine::EventDispatcher::Listener weakListener(Key* self, const std::shared_ptr<int>& alive,
                                               void (Key::*fn)(engine::Event&)) {
    engine::CallbackKey key{self, {}, 0};
    // The bytes of the member function pointer go into the key, so the two listeners of one Key
    // differ although they share self. The min keeps the copy inside the key's buffer.
    std::memcpy(key.method.data(), &fn, std::min(sizeof fn, key.method.size()));
    return engine::EventDispatcher::Listener::withKey(
        key, [self, fn](engine::Event& e) { (self->*fn)(e); }, std::weak_ptr<const void>(alive),
        true);
}
} // namespace

Key::Key(std::uint32_t code, bool ctrl, bool shift)
    : keycode(code), ctrlKey(ctrl), shiftKey(shift) {
    auto stage = StageDriver::stage();
    if (!stage)
        throw std::runtime_error("[Key]使用Key类需要先安装StageDriver");
    stage_ = stage;
    downFn_ = weakListener(this, alive_, &Key::onKeyDown);
    upFn_ = weakListener(this, alive_, &Key::onKeyUp);
    stage->addEventListener(engine::KeyboardEvent::KEY_DOWN, downFn_);
    stage->addEventListener(engine::KeyboardEvent::KEY_UP, upFn_);
}

Key::~Key() {
    dispose();
}

void Key::down() {
    // The flag changes before the dispatch, so handlers already see the new state. A direct call
    // skips the filters in onKeyDown.
    isdown = true;
    KeyEvent e(KeyEvent::KEY_DOWN, ctrlKey, shiftKey);
    dispatchEvent(e);
}

void Key::up() {
    isdown = false;
    KeyEvent e(KeyEvent::KEY_UP, ctrlKey, shiftKey);
    dispatchEvent(e);
}

void Key::dispose() {
    // When the stage is already gone there is nothing to remove. After the reset a second call
    // does nothing, so the destructor may follow an explicit dispose().
    if (auto s = stage_.lock()) {
        s->removeEventListener(engine::KeyboardEvent::KEY_DOWN, downFn_);
        s->removeEventListener(engine::KeyboardEvent::KEY_UP, upFn_);
    }
    stage_.reset();
}

void Key::onKeyDown(engine::Event& e) {
    auto* k = e.as<engine::KeyboardEvent>();
    // KeyEvents are what a Key sends itself; passing over them keeps one Key's output from driving
    // another.
    if (!k || dynamic_cast<KeyEvent*>(k))
        return;
    if (k->keyCode != keycode || isdown || lock)
        return;
    if (ctrlKey && !k->ctrlKey)
        return;
    if (shiftKey && !k->shiftKey)
        return;
    down();
}

void Key::onKeyUp(engine::Event& e) {
    auto* k = e.as<engine::KeyboardEvent>();
    if (!k || dynamic_cast<KeyEvent*>(k))
        return;
    // isdown is not tested here, so a matching release sends its event even when no press was
    // counted before.
    if (k->keyCode != keycode || lock)
        return;
    up();
}

} // namespace mkit
