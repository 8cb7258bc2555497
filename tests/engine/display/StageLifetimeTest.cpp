// The stage's last owner dropped by a listener of the stage's own input: the input call must end
// without touching the freed stage.
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(StageLifetime, ListenerDropsTheStageDuringItsInput) {
    const char* types[] = {"mouseDown", "mouseUp", "click", "mouseOver", "rollOver", "keyDown"};
    // Each pass uses a new loop, stage and button, since the stage does not survive the pass.
    for (const char* type : types) {
        Loop loop{Loop::Time::Virtual};
        auto stage = make<Stage>(40, 40);
        auto button = make<Sprite>();
        button->graphics().beginFill(0xff0000);
        button->graphics().drawRect(0, 0, 40, 40);
        stage->addChild(button);
        // raw shares no ownership, so reset() in the listener destroys the stage while raw's own
        // call is still on the stack. Once stage is null, raw dangles.
        Stage* raw = stage.get();
        bool fired = false;
        auto drop = [&](Event&) {
            fired = true;
            stage.reset();
        };
        button->addEventListener(type, drop);
        // The button and the stage both get the listener. If it runs twice, the second reset()
        // finds an empty pointer and does nothing.
        raw->addEventListener(type, drop);
        raw->injectMouseMove(10, 10);
        // The drop may already have happened in the call before, so stage is tested before raw is
        // used again.
        if (stage)
            raw->injectMouseDown(10, 10);
        if (stage)
            raw->injectMouseUp(10, 10);
        if (stage)
            raw->injectKeyDown(9, 0);
        EXPECT_TRUE(fired) << type;
        EXPECT_EQ(stage, nullptr) << type;
    }
}

TEST(StageLifetime, RenderListenerDropsTheStage) {
    Loop loop{Loop::Time::Virtual};
    auto stage = make<Stage>(40, 40);
    auto box = make<Sprite>();
    box->graphics().beginFill(0xff0000);
    box->graphics().drawRect(0, 0, 40, 40);
    stage->addChild(box);
    Stage* raw = stage.get();
    // The test still holds box, so the sprite outlives the stage that is rendering it.
    box->addEventListener(Event::RENDER, [&](Event&) { stage.reset(); });
    raw->invalidate();
    raw->renderFrame();
    EXPECT_EQ(stage, nullptr);
}
