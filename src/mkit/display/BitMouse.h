#pragma once
// Mouse input on only over visible pixels, for a bitmap-showing display class `Base` (a
// BitMovieClip or a sprite holding one bitmap). Every ground character is one of these.
//
// On each stage mouse move (thinned out to one in bitMouseAccuracy + 1) the pointer is tested
// against the pixels, and mouse input is switched on or off with the result. The pixel test is
// the content hit test, so hitTestPoint(x, y, true) through any base reference uses it too.
//
// The stage is held weakly and listened to from the moment the object reaches it until it leaves
// it, is disposed or is destroyed, whichever comes first: a disposed character hears no moves.
#include "engine/core/Callback.h"
#include "engine/display/Bitmap.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "mkit/MkitSetting.h"

#include <cmath>
#include <memory>

namespace mkit {

template <class Base> class BitMouse : public Base {
public:
    using Base::Base;
    ~BitMouse() override { stopListening(); }

    // A pixel counts as hit when its alpha is above this.
    unsigned minAlphaValue = 0;
    // Moves counted since the last test (0: the next move tests).
    int moveBuff = 0;

    void dispose() override {
        stopListening();
        Base::dispose();
    }

protected:
    // The bitmap whose pixels are tested, a direct child of this object.
    virtual const engine::Bitmap* pixels() const = 0;

    bool hitTestContent(engine::Point local, bool shapeFlag) const override {
        if (!shapeFlag)
            return Base::hitTestContent(local, false);
        const engine::Bitmap* b = pixels();
        if (!b || !b->visible() || !b->bitmapData() || !b->matrix().invertible())
            return false;
        engine::Point p = b->matrix().inverted().apply(local);
        if (!b->contentBounds().contains(p.x, p.y))
            return false;
        auto px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
        return (b->bitmapData()->getPixel32(px, py) >> 24) > minAlphaValue;
    }

    void setStage(engine::Stage* s) override {
        Base::setStage(s);
        if (s)
            startListening(*s);
        else
            stopListening();
    }

private:
    void startListening(engine::Stage& s) {
        auto shared = std::static_pointer_cast<engine::Stage>(s.weak_from_this().lock());
        if (!shared || shared == listening_.lock())
            return;
        stopListening();
        listening_ = shared;
        shared->addEventListener(engine::MouseEvent::MOUSE_MOVE,
                                 engine::bind(this, &BitMouse::onStageMove));
    }

    void stopListening() {
        if (auto s = listening_.lock())
            s->removeEventListener(engine::MouseEvent::MOUSE_MOVE,
                                   engine::bind(this, &BitMouse::onStageMove));
        listening_.reset();
    }

    // Whether this move tests (and counts the move).
    bool shouldTest() {
        if (moveBuff != 0) {
            if (moveBuff >= MkitSetting::bitMouseAccuracy)
                moveBuff = 0;
            else
                ++moveBuff;
            return false;
        }
        moveBuff = MkitSetting::bitMouseAccuracy > 0 ? 1 : 0;
        return true;
    }

    void onStageMove(engine::Event&) {
        engine::Stage* st = this->stage();
        if (!st || !shouldTest())
            return;
        bool hit = this->hitTestPoint(st->stageMouseX(), st->stageMouseY(), true);
        this->setMouseEnabled(hit);
        this->setMouseChildren(hit);
    }

    std::weak_ptr<engine::Stage> listening_;
};

} // namespace mkit
