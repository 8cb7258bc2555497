/*
 * Switches the mouse input of a clip or sprite on and off by whether the pointer is over a visible
 * enough pixel. While on the stage, each listens to the stage's mouse moves, lets shouldTest thin
 * them out, and sets its mouse flags from the hit test. The two classes follow the same steps; the
 * clip adds them to its base's handlers, the sprite registers its own.
 */
#include "mkit/display/BitMouseMovieClip.h"

#include "engine/display/InputEvents.h"
#include "mkit/MkitSetting.h"

#include <cmath>

namespace mkit {

bool BitMouseTester::shouldTest() {
    // With bitMouseAccuracy at 3, a call at moveBuff 0 tests and sets 1; the next three take it to
    // 2, 3 and back to 0 without testing, so one move in four is tested.
    if (moveBuff != 0) {
        if (moveBuff == MkitSetting::bitMouseAccuracy)
            moveBuff = 0;
        else
            ++moveBuff;
        return false;
    }
    moveBuff = 1;
    return true;
}

bool BitMouseTester::pixelHit(const engine::DisplayObject& owner, const engine::Bitmap* bitmap,
                              unsigned minAlpha, double x, double y, bool shapeFlag) {
    // The qualified call bypasses overrides, so an override of hitTestPoint can use pixelHit
    // without recursing.
    if (!owner.engine::DisplayObject::hitTestPoint(x, y, shapeFlag))
        return false;
    if (!shapeFlag)
        return true;
    if (!bitmap || !bitmap->bitmapData())
        return false;
    engine::Point p = bitmap->globalToLocal({x, y});
    int px = static_cast<int>(std::trunc(p.x)), py = static_cast<int>(std::trunc(p.y));
    return (bitmap->bitmapData()->getPixel32(px, py) >> 24) > minAlpha;
}

void BitMouseMovieClip::initialize() {
    BitMovieClip::initialize();
}

void BitMouseMovieClip::onAdded(engine::Event& e) {
    BitMovieClip::onAdded(e);
    if (listening_ || !stage())
        return;
    listening_ = stage();
    // The stage is listened to, because an object whose mouse input is off gets no moves by which
    // to switch itself on again.
    listening_->addEventListener(engine::MouseEvent::MOUSE_MOVE,
                                 engine::bind(this, &BitMouseMovieClip::onStageMove));
}

void BitMouseMovieClip::onRemoved(engine::Event& e) {
    BitMovieClip::onRemoved(e);
    if (!listening_)
        return;
    // Taken off the remembered stage, whatever stage() returns by now.
    listening_->removeEventListener(engine::MouseEvent::MOUSE_MOVE,
                                    engine::bind(this, &BitMouseMovieClip::onStageMove));
    listening_ = nullptr;
}

void BitMouseMovieClip::onStageMove(engine::Event&) {
    if (!shouldTest() || !stage())
        return;
    bool hit = hitTestPoint(stage()->stageMouseX(), stage()->stageMouseY(), true);
    setMouseEnabled(hit);
    setMouseChildren(hit);
}

BitMouseSprite::BitMouseSprite(std::shared_ptr<engine::Bitmap> b) : bitmap(std::move(b)) {
    if (bitmap)
        addChild(bitmap);
}

void BitMouseSprite::initialize() {
    addEventListener(engine::Event::ADDED_TO_STAGE, engine::bind(this, &BitMouseSprite::onAdded));
    addEventListener(engine::Event::REMOVED_FROM_STAGE,
                     engine::bind(this, &BitMouseSprite::onRemoved));
}

void BitMouseSprite::onAdded(engine::Event&) {
    if (listening_ || !stage())
        return;
    listening_ = stage();
    listening_->addEventListener(engine::MouseEvent::MOUSE_MOVE,
                                 engine::bind(this, &BitMouseSprite::onStageMove));
}

void BitMouseSprite::onRemoved(engine::Event&) {
    if (!listening_)
        return;
    listening_->removeEventListener(engine::MouseEvent::MOUSE_MOVE,
                                    engine::bind(this, &BitMouseSprite::onStageMove));
    listening_ = nullptr;
}

void BitMouseSprite::onStageMove(engine::Event&) {
    if (!shouldTest() || !stage())
        return;
    bool hit = hitTestPoint(stage()->stageMouseX(), stage()->stageMouseY(), true);
    // Until the next tested move both flags stay as set here.
    setMouseEnabled(hit);
    setMouseChildren(hit);
}

} // namespace mkit
