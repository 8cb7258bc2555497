/*
 * Extends the skinned button with a press sound: once the skin is complete it listens for its own
 * mouse-down and plays the sound through the shared sound centre.
 */
#include "mygame/ui/FloatButton.h"

#include "common/center/SoundCenter.h"
#include "engine/display/InputEvents.h"
#include "mkit/utils/debug/CT.h"

#include <exception>

namespace mygame {

void FloatButton::describeParts(mkit::PartTable& t) {
    MoButton::describeParts(t);
}

FloatButton::FloatButton(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w,
                         double h)
    : MoButton(std::move(skin), autoSize, w, h) {
    textFloat = 1;
}

void FloatButton::onSkinComplete() {
    // The base class finishes its own setup before the listener is added.
    MoButton::onSkinComplete();
    addEventListener(engine::MouseEvent::MOUSE_DOWN, engine::bind(this, &FloatButton::onPress));
}

void FloatButton::onPress(engine::Event&) {
    try {
        common::SoundCenter::getInstance()->play(PRESS_SOUND);
    } catch (const std::exception& e) {
        // Catching here keeps a sound failure from leaving the event handler.
        mkit::CT::trace("[FloatButton]" + std::string(e.what()));
    }
}

} // namespace mygame
