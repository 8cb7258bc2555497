#include "tests/common/view/tip/TipWorld.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

struct Tips : tiptest::TipWorld {
    Tips() : TipWorld({300, 200, 100, 40}) {}
};

} // namespace

TEST_F(Tips, AgainstAnObjectTheTipStandsOnTheAskedSide) {
    // The last argument true in regist places the tip against the object. UP centres it, x = 300 +
    // (100 - 80) / 2 = 310, and leaves a gap of 10, y = 200 - 20 - 10 = 170. LEFT gives x = 300 -
    // 80 - 10 = 210 and RIGHT x = 300 + 100 + 10 = 410. The unknown direction 99 leaves the tip at
    // the object's own corner.
    struct Case {
        int direction;
        double x, y;
    } cases[] = {
        {TipDirectionType::UP, 310, 170},           {TipDirectionType::DOWN, 310, 220},
        {TipDirectionType::LEFT, 210, 210},         {TipDirectionType::RIGHT, 410, 210},
        {TipDirectionType::LEFT_UP_HALF, 210, 184}, {TipDirectionType::LEFT_UP, 210, 170},
        {TipDirectionType::LEFT_DOWN, 210, 210},    {TipDirectionType::RIGHT_UP, 310, 170},
        {TipDirectionType::RIGHT_DOWN, 314, 214},   {99, 300, 200},
    };
    for (auto& c : cases) {
        // Each pass registers the same object again, and the new direction replaces the old one.
        // The pointer has to leave at the end of a pass so that the next move shows the tip
        // afresh.
        driver()->regist(obj, tip, std::string("hint"), c.direction, true);
        h.mouseMove(350, 220);
        ASSERT_TRUE(shown()) << c.direction;
        EXPECT_EQ(tip->x(), c.x) << c.direction;
        EXPECT_EQ(tip->y(), c.y) << c.direction;
        h.mouseMove(350, 400); // stays put against the object while the pointer moves on it
        EXPECT_FALSE(shown());
    }
    // At the stage's edge the tip is kept 10 pixels inside.
    obj->setPosition(860, 0);
    driver()->regist(obj, tip, std::string("hint"), TipDirectionType::UP, true);
    h.mouseMove(870, 10);
    // Unbounded, UP would give x = 860 + 10 = 870 and y = 0 - 30 = -30. Both are pulled in, to 810
    // and 10.
    EXPECT_EQ(tip->x(), 900 - 80 - 10);
    EXPECT_EQ(tip->y(), 10);
}

TEST_F(Tips, AgainstThePointerTheTipFollowsItInsideTheStageUntilHidden) {
    // With the defaults the tip stands above the pointer, centred on it: 40 is half its width, and
    // 30 is its height plus the gap of 10.
    driver()->regist(obj, tip, std::string("hint"));
    h.mouseMove(310, 230);
    ASSERT_TRUE(shown());
    EXPECT_EQ(tip->x(), 310 - 40);
    EXPECT_EQ(tip->y(), 230 - 30);
    // The pointer moves by 20 and 5, and the tip by the same amounts.
    h.mouseMove(330, 235);
    EXPECT_EQ(tip->x(), 290);
    EXPECT_EQ(tip->y(), 205);

    // Near the right edge: pushed left to end 10 pixels from it; following, it never leaves.
    obj->setPosition(800, 300);
    // Leaving first makes the next move a new showing, which applies the 10 pixel margin: 890 - 40
    // = 850 would end at 930, so x becomes 900 - 80 - 10 = 810.
    h.mouseMove(10, 10);
    h.mouseMove(890, 310);
    EXPECT_EQ(tip->x(), 810);
    // These points all lie on the moved object, so the tip stays shown. While it follows there is
    // no margin, and the checks ask just that it stays within the stage.
    for (auto [mx, my] : {std::pair{899.0, 339.0}, {801.0, 301.0}, {899.0, 301.0}}) {
        h.mouseMove(mx, my);
        EXPECT_GE(tip->x(), 0);
        EXPECT_LE(tip->x() + 80, 900);
        EXPECT_GE(tip->y(), 0);
        EXPECT_LE(tip->y() + 20, 600);
    }
    h.mouseMove(10, 10);
    EXPECT_FALSE(shown());
    // Hidden, it follows nothing any more.
    double x = tip->x(), y = tip->y();
    h.mouseMove(500, 500);
    EXPECT_EQ(tip->x(), x);
    EXPECT_EQ(tip->y(), y);
}

TEST_F(Tips, RegistrationsDataAndIsOnTip) {
    auto other = engine::make<engine::Sprite>();
    other->graphics().beginFill(0);
    other->graphics().drawRect(0, 0, 50, 50);
    h.stage()->addChildAt(other, 0);
    driver()->regist(obj, tip, std::string("first"));
    // A second registration of the same object replaces both the data and the direction of the
    // first.
    driver()->regist(obj, tip, std::string("second"), TipDirectionType::DOWN);
    // Two objects share one tip here, so isOnTip has to tell which of them it is shown for.
    driver()->regist(other, tip, std::string("other"));
    EXPECT_FALSE(driver()->isOnTip(obj.get())); // nothing shown yet
    int shows = 0;
    // Counts additions to the layer. If registering twice had left two sets of roll listeners, one
    // roll-over could add the tip twice.
    layer->addEventListener(engine::Event::ADDED, [&](engine::Event&) { ++shows; });
    h.mouseMove(350, 220);
    EXPECT_EQ(shows, 1); // one pair of roll listeners
    // as gives null when the data is of another type, so this is asserted before the value is
    // read.
    ASSERT_NE(tip->data().as<std::string>(), nullptr);
    EXPECT_EQ(*tip->data().as<std::string>(), "second");
    EXPECT_EQ(tip->y(), 220 + 20);
    EXPECT_TRUE(driver()->isOnTip(obj.get()));
    EXPECT_FALSE(driver()->isOnTip(other.get()));
    h.mouseMove(350, 500);
    EXPECT_FALSE(driver()->isOnTip(obj.get())); // hiding emptied the data
    EXPECT_EQ(tip->data().toText(), "{}");

    // Leaving the stage hides the tip; an object that is not registered shows nothing.
    h.mouseMove(350, 220);
    ASSERT_TRUE(shown());
    // The pointer has not moved, so the tip must hide because the object left the stage, not
    // because of a roll-out.
    obj->removeFromParent();
    EXPECT_FALSE(shown());
    auto stranger = engine::make<engine::Sprite>();
    // Asking for the tip of an unregistered object gives null and leaves the layer alone.
    EXPECT_EQ(driver()->showTip(stranger.get()), nullptr);
    EXPECT_FALSE(shown());
    driver()->remove(obj);
    EXPECT_FALSE(driver()->registered(obj.get()));
    h.stage()->addChild(obj);
    // Moves away and back over the object, now on the stage again, so that a listener which
    // survived remove would show the tip.
    h.mouseMove(10, 10);
    h.mouseMove(350, 220);
    EXPECT_FALSE(shown());
}

TEST_F(Tips, AWatchedObjectLeavingTheStageHidesItsTipWhateverRemovesIt) {
    // The world map's blocks and the ground's characters unregister themselves as they leave
    // the stage, from a listener older than the driver's own.
    struct Case {
        const char* what;
        bool unregisterOnLeaving;
    } cases[] = {{"left alone", false}, {"unregistering as it leaves", true}};
    for (auto& c : cases) {
        auto block = engine::make<engine::Sprite>();
        block->graphics().beginFill(0x0000aa);
        block->graphics().drawRect(0, 0, 60, 60);
        block->setPosition(100, 100);
        h.stage()->addChildAt(block, 0);
        // Added before regist, so this listener runs ahead of the driver's and the registration is
        // already gone when the driver's turn comes.
        if (c.unregisterOnLeaving)
            block->addEventListener(engine::Event::REMOVED_FROM_STAGE,
                                    [weak = std::weak_ptr<engine::Sprite>(block)](engine::Event&) {
                                        // The block owns this listener, so a shared_ptr in the
                                        // capture would form a cycle and keep the block alive; the
                                        // weak one is locked for the call.
                                        if (auto b = weak.lock())
                                            driver()->remove(b);
                                    });
        driver()->regist(block, tip, std::string("block"));
        h.mouseMove(130, 130);
        ASSERT_TRUE(shown()) << c.what;
        block->removeFromParent(); // no roll-out first: the pointer stays where it was
        h.frames(1);
        EXPECT_FALSE(shown()) << c.what;
        EXPECT_FALSE(driver()->isOnTip(block.get())) << c.what;
        // Nor does the tip go on following the pointer.
        double x = tip->x(), y = tip->y();
        h.mouseMove(400, 450);
        EXPECT_EQ(tip->x(), x) << c.what;
        EXPECT_EQ(tip->y(), y) << c.what;
        // In the second case the block is already unregistered, so remove also has to accept an
        // object it does not know.
        driver()->remove(block);
        // Takes the pointer off the spot, so that the next block, placed at the same point, gets a
        // roll-over of its own.
        h.mouseMove(10, 10);
    }
}
