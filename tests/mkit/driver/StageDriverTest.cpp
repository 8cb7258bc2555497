/*
 * Tests the stage driver, the keys that depend on it and the placement helpers. The driver is a
 * process-wide singleton that must be given a stage through startup() before getInstance() or a
 * Key can be used, so the fixture destroys it around every test. Time is virtual, and resizes and
 * key presses are injected into the stage directly. The Locator test works on loose objects and
 * needs neither stage nor driver.
 */
#include "mkit/driver/StageDriver.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "mkit/event/KeyEvent.h"
#include "mkit/utils/Key.h"
#include "mkit/utils/KeyCode.h"
#include "mkit/utils/Locator.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {
// The size comes from the drawn rectangle, which is what the placement functions measure; the
// colour plays no part.
std::shared_ptr<engine::Sprite> rect(double w, double h) {
    auto s = engine::make<engine::Sprite>();
    s->graphics().beginFill(0);
    s->graphics().drawRect(0, 0, w, h);
    return s;
}

struct StageSetup : ::testing::Test {
    engine::Loop loop{engine::Loop::Time::Virtual};
    std::shared_ptr<engine::Stage> stage = engine::make<engine::Stage>(400, 300);
    // Asks Singleton and not StageDriver: the former gives null when there is no driver, the
    // latter throws without a stage. Destroying at both ends also covers a driver left behind by
    // another fixture.
    StageSetup() {
        if (auto d = Singleton::getInstance<StageDriver>())
            d->destory();
    }
    ~StageSetup() override {
        if (auto d = Singleton::getInstance<StageDriver>())
            d->destory();
    }
};
} // namespace

TEST_F(StageSetup, WithoutAStageTheDriverAndKeysRefuseToStart) {
    ASSERT_EQ(StageDriver::stage(), nullptr); // earlier tests' stages are gone
    try {
        StageDriver::getInstance();
        // FAIL() returns from the test and throws nothing, so the catch below cannot swallow it.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "StageDriver未安装！");
    }
    // A refused start must leave no half-made driver registered, or the next getInstance() would
    // hand it out.
    EXPECT_EQ(Singleton::getInstance<StageDriver>(), nullptr);
    try {
        Key k(KeyCode::ENTER);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "[Key]使用Key类需要先安装StageDriver");
    }
    auto obj = rect(10, 10);
    StageDriver::setPosition(*obj, 5, 5); // no stage: nothing happens
    EXPECT_EQ(obj->x(), 0);
}

TEST_F(StageSetup, LayoutFunctionsRunAtOnceAndOnEveryResize) {
    StageDriver::startup(stage);
    EXPECT_EQ(stage->scaleMode(), "noScale");
    EXPECT_EQ(stage->align(), "TL");
    auto driver = StageDriver::getInstance();
    int calls = 0;
    // Kept in a variable so that regist and remove get the same callback; that is how a second
    // registration and the removal find the entry.
    engine::Callback<> layout = [&] { ++calls; };
    driver->regist(layout);
    EXPECT_EQ(calls, 1);
    // Registering again calls the function at once but adds no entry: 1 + 1 calls here, then one
    // for the resize, makes 3.
    driver->regist(layout);
    stage->resize(500, 400);
    EXPECT_EQ(calls, 3); // one entry: called once at the resize
    driver->remove(layout);
    stage->resize(600, 400);
    EXPECT_EQ(calls, 3);
}

TEST_F(StageSetup, PlacementAgainstTheStageEdges) {
    StageDriver::startup(stage);
    auto holder = engine::make<engine::Sprite>();
    // The shifted parent shows that positions are meant in stage coordinates: for stage point 0, 0
    // the object must sit at -10, -20 inside its parent.
    holder->setPosition(10, 20);
    stage->addChild(holder);
    auto obj = rect(50, 30);
    holder->addChild(obj);
    StageDriver::setPosition(*obj, 0, 0);
    EXPECT_EQ(obj->localToGlobal({0, 0}), (engine::Point{0, 0}));
    // Negative values count from the right and bottom edges, with the object's size taken off: x =
    // 400 - 50 - 0.1 = 349.9, which puts its right edge at 399.9.
    StageDriver::setPosition(*obj, -0.1, -0.1);
    auto corner = obj->localToGlobal({50, 30});
    EXPECT_NEAR(corner.x, 399.9, 1e-9);
    EXPECT_NEAR(corner.y, 299.9, 1e-9);
    // Each axis is decided by its own sign: -3 counts from the right, 6 from the top.
    StageDriver::setPosition(*obj, -3, 6);
    EXPECT_NEAR(obj->localToGlobal({0, 0}).x, 400 - 50 - 3, 1e-9);
    EXPECT_NEAR(obj->localToGlobal({0, 0}).y, 6, 1e-9);

    auto free = rect(50, 30);
    StageDriver::setCenter(*free, true, false);
    // The object's origin is centred, not its middle: 400 / 2 = 200, without taking off half the
    // width of 50.
    EXPECT_EQ(free->x(), 200);
    EXPECT_EQ(free->y(), 0);
    // At 380 the object reaches to 430, so it is pulled back; at -5 it is above the stage and is
    // pushed down to the margin.
    free->setPosition(380, -5);
    StageDriver::keepInStage(*free, 10);
    EXPECT_EQ(free->x(), 400 - 50 - 10);
    EXPECT_EQ(free->y(), 10);
    auto wide = rect(500, 10);
    wide->setX(30);
    StageDriver::keepInStage(*wide, 10);
    // The right margin alone would ask for 400 - 500 - 10 = -110.
    EXPECT_EQ(wide->x(), 10); // wider than the stage: the left margin wins
}

TEST(Locator, PlacesSortsAndMeasures) {
    auto target = rect(100, 40);
    target->setPosition(200, 100);
    auto obj = rect(20, 10);
    // The target covers 200 to 300 across and 100 to 140 down, the object is 20 x 10. So left is
    // 200 - 20 = 180, right 300, above 100 - 10 = 90 and below 140. With center the other axis is
    // 100 + (40 - 10) / 2 = 115 or 200 + (100 - 20) / 2 = 240; otherwise it is the target's own.
    struct Case {
        void (*place)(engine::DisplayObject&, const engine::DisplayObject&, bool);
        bool center;
        double x, y;
    } cases[] = {
        {&Locator::setLeft, false, 180, 100},  {&Locator::setLeft, true, 180, 115},
        {&Locator::setRight, false, 300, 100}, {&Locator::setRight, true, 300, 115},
        {&Locator::setUp, false, 200, 90},     {&Locator::setUp, true, 240, 90},
        {&Locator::setDown, false, 200, 140},  {&Locator::setDown, true, 240, 140},
    };
    for (auto& c : cases) {
        c.place(*obj, *target, c.center);
        EXPECT_EQ(obj->x(), c.x);
        EXPECT_EQ(obj->y(), c.y);
    }
    Locator::setCenter(*obj, *target);
    EXPECT_EQ(obj->x(), 240);
    EXPECT_EQ(obj->y(), 115);

    auto layer = engine::make<engine::Sprite>();
    std::vector<std::shared_ptr<engine::Sprite>> kids;
    for (double y : {30.0, 10.0, 20.0}) {
        kids.push_back(rect(1, 1));
        kids.back()->setY(y);
        // x mirrors y, so an ascending sort by x gives the descending order of y.
        kids.back()->setX(-y);
        layer->addChild(kids.back());
    }
    auto ys = [&] {
        std::vector<double> out;
        for (auto& c : layer->children())
            out.push_back(c->y());
        return out;
    };
    // Without a key the children are sorted by y, ascending; the flag in the next call turns the
    // order round.
    Locator::layerSort(*layer);
    EXPECT_EQ(ys(), (std::vector<double>{10, 20, 30}));
    Locator::layerSort(*layer, &Locator::y, true);
    EXPECT_EQ(ys(), (std::vector<double>{30, 20, 10}));
    Locator::layerSort(*layer, [](const engine::DisplayObject& o) { return o.x(); });
    EXPECT_EQ(ys(), (std::vector<double>{30, 20, 10}));

    auto a = rect(1, 1), b = rect(1, 1);
    b->setPosition(3, 4);
    EXPECT_EQ(Locator::getDistancePow(*a, *b), 25);
    EXPECT_EQ(Locator::getDistance(*a, *b), 5);
    // b has no parent, so its own position comes back: Locator::point stands for an object's
    // origin.
    EXPECT_EQ(b->localToGlobal(Locator::point), (engine::Point{3, 4}));
}

namespace {
// Notes the type of each key event, with a mark when the event says Ctrl. The listeners hold a
// pointer to the log, so it must stay in place while the key can still fire.
struct KeyLog {
    std::vector<std::string> events;
    void watch(Key& k) {
        for (auto* t : {KeyEvent::KEY_DOWN, KeyEvent::KEY_UP})
            k.addEventListener(t, [this](engine::Event& e) {
                auto* ke = e.as<KeyEvent>();
                events.push_back(e.type() + (ke && ke->ctrlKey ? "+ctrl" : ""));
            });
    }
    // Empties the log as it hands it over, so each check sees only what came since the one before.
    std::vector<std::string> take() { return std::exchange(events, {}); }
};
} // namespace

TEST_F(StageSetup, KeyTurnsStagePressesIntoItsOwnEvents) {
    StageDriver::startup(stage);
    Key enter(KeyCode::ENTER);
    Key ctrlEnter(KeyCode::ENTER, true);
    KeyLog plain, ctrl;
    plain.watch(enter);
    ctrl.watch(ctrlEnter);

    stage->injectKeyDown(KeyCode::ENTER, 13);
    stage->injectKeyDown(KeyCode::ENTER, 13); // auto-repeat
    // The second press found isdown set and was dropped, which is why only one keyDown is logged
    // below.
    EXPECT_TRUE(enter.isdown);
    stage->injectKeyUp(KeyCode::ENTER, 13);
    EXPECT_EQ(plain.take(), (std::vector<std::string>{"keyDown", "keyUp"}));
    // The release was injected without Ctrl and is still marked: the event's flag comes from the
    // key's own setting, not from the stage event.
    EXPECT_EQ(ctrl.take(), (std::vector<std::string>{"keyUp+ctrl"})); // no Ctrl: only the release
    // Shift held as well does not stop a key that asks only for Ctrl.
    stage->injectKeyDown(KeyCode::ENTER, 13, {.ctrl = true, .shift = true});
    EXPECT_EQ(ctrl.take(), (std::vector<std::string>{"keyDown+ctrl"}));
    plain.take();
    stage->injectKeyDown(KeyCode::ESC, 27);
    EXPECT_TRUE(plain.take().empty());

    // The Ctrl press above had no release. With the flag left set, the next press would pass for
    // auto-repeat and its silence would prove nothing about lock.
    enter.isdown = false;
    enter.lock = true;
    stage->injectKeyDown(KeyCode::ENTER, 13);
    stage->injectKeyUp(KeyCode::ENTER, 13);
    EXPECT_FALSE(enter.isdown);
    EXPECT_TRUE(plain.take().empty());
    // Unlocked first, so that the silence after dispose cannot be the lock's doing.
    enter.lock = false;
    enter.dispose();
    stage->injectKeyDown(KeyCode::ENTER, 13);
    EXPECT_TRUE(plain.take().empty());

    // A key that dies without dispose is not called any more.
    int heard = 0;
    {
        auto k = std::make_unique<Key>(KeyCode::SPACE);
        k->addEventListener(KeyEvent::KEY_DOWN, [&](engine::Event&) { ++heard; });
        stage->injectKeyDown(KeyCode::SPACE, 32);
    }
    // The release comes first so that the second press is a fresh one and not a repeat; heard
    // stays at the 1 from the key's lifetime.
    stage->injectKeyUp(KeyCode::SPACE, 32);
    stage->injectKeyDown(KeyCode::SPACE, 32);
    EXPECT_EQ(heard, 1);
}
