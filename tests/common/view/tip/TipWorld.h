#pragma once
// The stage of the tip driver's tests: 900 x 600 with the stage driver started, the tip layer on
// top, one object to register tips on and an 80 x 20 tip.
#include "common/view/tip/TipDriver.h"

#include "engine/display/Sprite.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/driver/StageDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace tiptest {

// An 80 x 20 tip.
class BoxTip : public common::BaseTip {
public:
    BoxTip() {
        graphics().beginFill(0x333333);
        graphics().drawRect(0, 0, 80, 20);
    }
};

// Where the object that tips are registered on stands, and its size.
struct ObjectBox {
    double x, y, width, height;
};

class TipWorld : public ::testing::Test {
public:
    engine::headless::Harness h{900, 600};
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::Sprite> obj = engine::make<engine::Sprite>();
    std::shared_ptr<BoxTip> tip = engine::make<BoxTip>();

    explicit TipWorld(ObjectBox box) {
        reset();
        mkit::StageDriver::startup(h.stage());
        obj->graphics().beginFill(0x00aa00);
        obj->graphics().drawRect(0, 0, box.width, box.height);
        obj->setPosition(box.x, box.y);
        h.stage()->addChild(obj);
        h.stage()->addChild(layer);
        driver()->startup(layer);
    }
    ~TipWorld() override { reset(); }
    TipWorld(const TipWorld&) = delete;
    TipWorld& operator=(const TipWorld&) = delete;

    static std::shared_ptr<common::TipDriver> driver() { return common::TipDriver::getInstance(); }
    // The tip driver and the stage driver of another test are gone.
    static void reset() {
        if (auto t = mkit::Singleton::getInstance<common::TipDriver>())
            t->destory();
        if (auto d = mkit::Singleton::getInstance<mkit::StageDriver>())
            d->destory();
    }
    bool shown() const { return tip->parent() == layer.get(); }
};

} // namespace tiptest
