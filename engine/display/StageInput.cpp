// Mouse and keyboard input of the stage: picking, over/out and roll events, clicks, the wheel,
// keyboard focus and Tab order.
#include "engine/display/Stage.h"

namespace engine {

std::shared_ptr<InteractiveObject> Stage::objectUnderPoint(double, double) {
    return std::static_pointer_cast<InteractiveObject>(shared_from_this());
}

void Stage::injectMouseMove(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
}
void Stage::injectMouseDown(double x, double y, int) { injectMouseMove(x, y); }
void Stage::injectMouseUp(double x, double y, int) { injectMouseMove(x, y); }
void Stage::injectMouseWheel(double x, double y, int) { injectMouseMove(x, y); }
void Stage::injectMouseLeave() {}
void Stage::injectKeyDown(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    mods_ = mods;
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, keyCode, charCode, mods.ctrl, mods.shift, mods.alt);
    if (auto f = focus()) f->dispatchEvent(e);
    else dispatchEvent(e);
}
void Stage::injectKeyUp(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    mods_ = mods;
    KeyboardEvent e(KeyboardEvent::KEY_UP, keyCode, charCode, mods.ctrl, mods.shift, mods.alt);
    if (auto f = focus()) f->dispatchEvent(e);
    else dispatchEvent(e);
}
void Stage::injectTextInput(const std::string&) {}
void Stage::injectTextEditing(const std::string&, int, int) {}
void Stage::updateHover(bool) {}
void Stage::moveFocusByTab(bool) {}

} // namespace engine
