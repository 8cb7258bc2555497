#include "mygame/vc/login/view/AlphaBlock.h"

#include "common/view/FF.h"
#include "engine/core/WeakCall.h"
#include "engine/display/Stage.h"
#include "mkit/driver/EnterFrameDriver.h"
#include "mkit/driver/StageDriver.h"
#include "mygame/ui/Random.h"

namespace mygame {

void AlphaBlock::initialize() {
    bm = common::FF::getBM("skin.login.Block");
    if (bm)
        addChild(bm);
    setMouseEnabled(false);
    setMouseChildren(false);
    // Invisible for the first fade: the block appears only after its first jump. The alpha goes
    // to 0 first: a fade starts from the alpha it finds, and one from 1 would show the block.
    setAlpha(0);
    fadeOut();
    jump();
    mkit::EnterFrameDriver::getInstance()->regist(engine::bind(this, &AlphaBlock::onFrame));
    drifting_ = true;
}

AlphaBlock::~AlphaBlock() = default;

void AlphaBlock::setPlay(bool v) {
    play_ = v;
    // drifting_ makes the removal happen once, though dispose calls this again after an earlier
    // stop.
    if (!v && drifting_) {
        mkit::EnterFrameDriver::getInstance()->remove(engine::bind(this, &AlphaBlock::onFrame));
        drifting_ = false;
    }
}

void AlphaBlock::jump() {
    double w = 0, h = 0;
    if (auto stage = mkit::StageDriver::stage()) {
        w = stage->stageWidth();
        h = stage->stageHeight();
    }
    // Without a stage both sizes are 0 and the block goes to the origin.
    setPosition(random01() * w, random01() * h);
    double s = random01();
    setScaleX(s);
    setScaleY(s);
}

void AlphaBlock::fadeOut() {
    effect = std::make_shared<common::AlphaEffect>(FADE_MS, 0);
    effect->startEffect(std::static_pointer_cast<engine::DisplayObject>(shared_from_this()),
                        engine::weakCall(this, [](AlphaBlock& me) {
                            me.jump();
                            me.fadeIn();
                        }));
}

void AlphaBlock::fadeIn() {
    effect = std::make_shared<common::AlphaEffect>(FADE_MS, 1);
    effect->startEffect(std::static_pointer_cast<engine::DisplayObject>(shared_from_this()),
                        engine::weakCall(this, [](AlphaBlock& me) {
                            if (me.play_)
                                me.fadeOut();
                        }));
}

void AlphaBlock::onFrame() {
    // The step follows the scale: 2 pixels at scale 0.5, 1 pixel at 0.25.
    if (onStage())
        setX(x() - 4 * scaleX());
}

void AlphaBlock::dispose() {
    // Takes onFrame, bound to a plain this, off the driver; the destructor does not, so dispose
    // has to come first.
    setPlay(false);
    // The running effect holds the block: let it go both ways.
    if (effect) {
        effect->stopEffect();
        effect->target.reset();
    }
    effect.reset();
    MoSprite::dispose();
}

} // namespace mygame
