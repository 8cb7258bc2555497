/*
 * Keeps the stage reference, passes its resize events to the registered layout functions and
 * places objects against its edges. startup stores the stage for the constructor to read, and also
 * moves a driver that already exists over to it. The placement functions are static and need a
 * stage but no driver.
 */
#include "mkit/driver/StageDriver.h"

#include "engine/display/DisplayContainer.h"

#include <stdexcept>

namespace mkit {

StageDriver::StageDriver() : resizeFn_([this](engine::Event& e) { onResize(e); }) {
    auto s = stage_.lock();
    if (!s)
        throw std::runtime_error("StageDriver未安装！");
    listen(s);
}

StageDriver::~StageDriver() {
    // The stage is held weakly; if it is already gone there is no listener to take off.
    if (auto s = listening_.lock())
        s->removeEventListener(engine::Event::RESIZE, resizeFn_);
}

void StageDriver::startup(const std::shared_ptr<engine::Stage>& stage) {
    if (!stage)
        throw std::invalid_argument("StageDriver.startup: no stage given");
    stage->setScaleMode("noScale");
    stage->setAlign("TL");
    stage_ = stage;
    if (auto driver = Singleton::getInstance<StageDriver>())
        driver->listen(stage);
}

std::shared_ptr<engine::Stage> StageDriver::stage() {
    return stage_.lock();
}

void StageDriver::listen(const std::shared_ptr<engine::Stage>& stage) {
    auto old = listening_.lock();
    // Starting again with the same stage leaves its one listener in place.
    if (old == stage)
        return;
    if (old)
        old->removeEventListener(engine::Event::RESIZE, resizeFn_);
    listening_ = stage;
    stage->addEventListener(engine::Event::RESIZE, resizeFn_);
}

void StageDriver::regist(engine::Callback<> fn) {
    if (!fn)
        return;
    functions_.add(fn);
    fn();
}

void StageDriver::remove(const engine::Callback<>& fn) {
    functions_.remove(fn);
}

void StageDriver::onResize(engine::Event&) {
    functions_.callAll();
}

void StageDriver::setPosition(engine::DisplayObject& target, double rx, double ry) {
    auto s = stage();
    if (!s)
        return;
    // A negative value counts from the far edge: with a stage 1000 wide, a target 200 wide and rx
    // -10, x is 790. Zero means the near edge.
    double x = rx < 0 ? s->stageWidth() - target.width() + rx : rx;
    double y = ry < 0 ? s->stageHeight() - target.height() + ry : ry;
    engine::Point p{x, y};
    // The point is in stage coordinates, but a position is relative to the parent.
    if (auto* parent = target.parent())
        p = parent->globalToLocal(p);
    target.setPosition(p.x, p.y);
}

void StageDriver::setCenter(engine::DisplayObject& target, bool h, bool v) {
    auto s = stage();
    if (!s)
        return;
    if (h)
        target.setX(s->stageWidth() / 2.0);
    if (v)
        target.setY(s->stageHeight() / 2.0);
}

void StageDriver::keepInStage(engine::DisplayObject& target, double space) {
    auto s = stage();
    if (!s)
        throw std::runtime_error("StageDriver未安装！");
    double w = s->stageWidth(), h = s->stageHeight();
    if (target.x() + target.width() > w - space)
        target.setX(w - target.width() - space);
    if (target.y() + target.height() > h - space)
        target.setY(h - target.height() - space);
    // Near edges come last and win when the target is too big: 1000 wide on a stage of 800 with
    // space 10, x first becomes -210, then 10.
    if (target.x() < space)
        target.setX(space);
    if (target.y() < space)
        target.setY(space);
}

} // namespace mkit
