/*
 * Moves a simulated pointer over a registered object and checks when CursorDriver puts its cursor
 * on the layer, moves it and takes it away. The fixture starts the driver on a layer above the
 * object; each test then registers the object with a picture and steers with mouse moves. Driver
 * and pool are process-wide singletons, so they are reset before and after each test.
 */
#include "common/view/mouse/CursorDriver.h"

#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/utils/core/SingletonPool.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

// The shape is drawn from the sprite's own origin and the sprite is then moved, so x and y are its
// place in the parent. The map below covers x 100 to 300 and y 100 to 200.
std::shared_ptr<engine::Sprite> rect(double x, double y, double w, double h) {
    auto s = engine::make<engine::Sprite>();
    s->graphics().beginFill(0x224466);
    s->graphics().drawRect(0, 0, w, h);
    s->setPosition(x, y);
    return s;
}

// The harness is declared first, so it is built before the sprites and destroyed after them.
struct Cursors : ::testing::Test {
    engine::headless::Harness h{400, 300};
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::Sprite> map = rect(100, 100, 200, 100);
    std::shared_ptr<engine::Sprite> arrow = rect(-4, -4, 8, 8);
    int clicks = 0;

    // The reset comes first so that startup does not meet a layer or cursor from an earlier test.
    // The layer is added after the map and so lies above it.
    Cursors() {
        reset();
        // Two children side by side, so the pointer can move from one to the other.
        map->addChild(rect(0, 0, 100, 100));
        map->addChild(rect(100, 0, 100, 100));
        map->addEventListener(engine::MouseEvent::CLICK, [this](engine::Event&) { ++clicks; });
        h.stage()->addChild(map);
        h.stage()->addChild(layer);
        CursorDriver::getInstance()->startup(layer);
    }
    ~Cursors() override { reset(); }
    // An instance may not exist yet, so each is tested for null before it is cleared.
    static void reset() {
        if (auto c = mkit::Singleton::getInstance<CursorDriver>())
            c->destory();
        if (auto p = mkit::Singleton::getInstance<mkit::SingletonPool>())
            p->destory();
    }
    std::shared_ptr<MoMouseCursor> cursor() { return CursorDriver::getInstance()->cursor(); }
    bool shown() { return cursor()->parent() == layer.get(); }
};

} // namespace

TEST_F(Cursors, TheCursorReplacesThePointerOverTheObjectAndFollowsIt) {
    CursorDriver::getInstance()->regist(map, arrow);
    h.mouseMove(150, 150);
    ASSERT_TRUE(shown());
    EXPECT_EQ(cursor()->disobj(), arrow);
    EXPECT_EQ(arrow->parent(), cursor().get());
    EXPECT_FALSE(h.platform().cursorVisible());
    EXPECT_EQ(cursor()->x(), 150);
    EXPECT_EQ(cursor()->y(), 150);
    h.mouseMove(180, 160);
    EXPECT_EQ(cursor()->x(), 180);

    // From one child to the other: out and back at once, under the pointer.
    h.mouseMove(250, 170);
    EXPECT_TRUE(shown());
    EXPECT_EQ(cursor()->x(), 250);
    EXPECT_EQ(cursor()->y(), 170);
    EXPECT_FALSE(h.platform().cursorVisible());

    // The cursor does not take the clicks meant for the object under it.
    h.click(250, 170);
    EXPECT_EQ(clicks, 1);

    // This point is outside the map, which ends at x 300 and y 200. Leaving it must take the
    // cursor off the layer, release the arrow and bring the system pointer back.
    h.mouseMove(350, 250);
    EXPECT_FALSE(shown());
    EXPECT_EQ(arrow->parent(), nullptr);
    EXPECT_TRUE(h.platform().cursorVisible());
    h.mouseMove(360, 260);
    EXPECT_EQ(cursor()->x(), 250); // no longer following

    // Without hiding the pointer.
    auto hand = rect(0, 0, 4, 4);
    // Registering the same object again replaces its arrow with the new picture; the false keeps
    // the system pointer visible.
    CursorDriver::getInstance()->regist(map, hand, false);
    h.mouseMove(150, 150);
    EXPECT_TRUE(h.platform().cursorVisible());
    EXPECT_EQ(cursor()->disobj(), hand);
}

TEST_F(Cursors, RemovingAnObjectTakesItsShownCursorAwayAndOtherwiseChangesNothing) {
    auto driver = CursorDriver::getInstance();
    driver->regist(map, arrow);
    h.mouseMove(150, 150);
    ASSERT_TRUE(shown());
    // Removed while the pointer is still over the map, so no roll-out comes to clean up: remove
    // itself has to hide the cursor and restore the pointer.
    driver->remove(map);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(h.platform().cursorVisible());
    EXPECT_FALSE(driver->registered(map.get()));
    // Leaves and enters again, since a roll listener left behind would show the cursor here.
    h.mouseMove(350, 250);
    h.mouseMove(150, 150);
    EXPECT_FALSE(shown());

    // Not shown: the layer keeps what it has.
    auto other = rect(0, 0, 50, 50);
    h.stage()->addChildAt(other, 0);
    auto badge = rect(0, 0, 5, 5);
    // The badge stands for foreign content in the layer. Removing an object whose cursor is not
    // shown must leave it in place.
    layer->addChild(badge);
    driver->regist(other, arrow);
    driver->remove(other);
    EXPECT_EQ(layer->numChildren(), 1);
    EXPECT_EQ(layer->getChildAt(0), badge);
    EXPECT_TRUE(h.platform().cursorVisible());
}
