/*
 * Pops panels into one layer of a headless 900 x 600 stage, moves virtual time forward, and
 * compares the layer's child order, the panels' recorded events and the click counts with what is
 * expected. The fixture starts StageDriver before PopCenter, which refuses to start without it.
 * Both are singletons that would carry over into the next test, so the fixture destroys them
 * before and after each run. Fades are checked from both sides: 250 ms in, a fade is still
 * running, and at 350 ms it has finished.
 */
#include "common/center/PopCenter.h"
#include "common/event/PanelEvent.h"
#include "common/system/SysSetting.h"
#include "common/view/panel/AlphaPopPanel.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/driver/StageDriver.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

// A 200 x 100 panel at (x, y) that counts its clicks and records its life-cycle events.
class TestPanel : public AlphaPopPanel {
public:
    int clicks = 0;
    std::vector<std::string> events;
    // While true, prepare() does not report completion: the panel has been popped but is not shown
    // until ready() is called.
    bool holdPrepare = false;

    void initialize() {
        graphics().beginFill(0x3366cc);
        graphics().drawRect(0, 0, 200, 100);
        addEventListener(engine::MouseEvent::CLICK, [this](engine::Event&) { ++clicks; });
        // Each event type is appended as it is dispatched, so a test can compare the whole
        // sequence and notice a missing, repeated or misplaced event.
        for (const char* t : {PanelEvent::SHOW_IN, PanelEvent::SHOW_IN_END, PanelEvent::SHOW_OUT,
                              PanelEvent::SHOW_OUT_END, PanelEvent::PANEL_PREPARE_COMPLETE})
            engine::EventDispatcher::addEventListener(
                t, [this](engine::Event& e) { events.push_back(e.type()); });
    }
    // Unheld, the base version completes within the POP call itself, which is why the tests find
    // "panelcomplete" recorded before any time has passed.
    void prepare() override {
        if (!holdPrepare)
            AlphaPopPanel::prepare();
    }
    // Finishes by hand the preparation that holdPrepare withheld, as a panel whose data arrives
    // late would.
    void ready() { prepareComplete(); }
};

// The ground lies below the pop-up layer, so a click that nothing in the layer takes lands there
// and raises groundClicks. The harness is declared first so that it is built before the sprites
// and destroyed after them.
struct Pop : ::testing::Test {
    engine::headless::Harness h{900, 600};
    std::shared_ptr<engine::Sprite> ground = engine::make<engine::Sprite>();
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    int groundClicks = 0;

    Pop() {
        reset();
        ground->graphics().beginFill(0xffffff);
        ground->graphics().drawRect(0, 0, 900, 600);
        ground->addEventListener(engine::MouseEvent::CLICK,
                                 [this](engine::Event&) { ++groundClicks; });
        h.stage()->addChild(ground);
        h.stage()->addChild(layer);
        mkit::StageDriver::startup(h.stage());
        PopCenter::getInstance()->startup(layer);
    }
    ~Pop() override { reset(); }
    // Runs at both ends of a test. The mask opacity is put back because a test changes it, and
    // PopCenter goes before the StageDriver it was started on.
    static void reset() {
        SysSetting::popMaskAlpha = 0.4;
        if (auto c = mkit::Singleton::getInstance<PopCenter>())
            c->destory();
        if (auto d = mkit::Singleton::getInstance<mkit::StageDriver>())
            d->destory();
    }
    std::shared_ptr<TestPanel> panel(double x, double y) {
        auto p = engine::make<TestPanel>();
        p->setPosition(x, y);
        return p;
    }
    // The layer's children from the bottom, by name ("mask" or the panel's number).
    std::vector<std::string> order(const std::vector<std::shared_ptr<TestPanel>>& ps) {
        std::vector<std::string> out;
        for (auto& c : layer->children()) {
            if (c == PopCenter::getInstance()->mask()) {
                out.push_back("mask");
                continue;
            }
            // The name is the panel's index in ps, so order({a, b}) gives "0" for a and "1" for b.
            // A child that is neither the mask nor in ps adds nothing to the result.
            for (std::size_t i = 0; i < ps.size(); ++i)
                if (c == ps[i])
                    out.push_back(std::to_string(i));
        }
        return out;
    }
    using Names = std::vector<std::string>;
};

} // namespace

TEST_F(Pop, OnePanelFadesInUnderNoClicksThenTakesInputAndLeavesOverTheUnmaskedScreen) {
    auto a = panel(100, 100);
    PopCenter::POP(a);
    auto mask = PopCenter::getInstance()->mask();
    EXPECT_EQ(order({a}), (Names{"mask", "0"}));
    // No time has passed yet: preparing and the start of the fade-in both happen inside POP.
    EXPECT_EQ(a->events, (Names{"panelcomplete", "showin"}));
    EXPECT_DOUBLE_EQ(mask->width(), 900);
    EXPECT_DOUBLE_EQ(mask->height(), 600);
    // The mask has to follow a stage that grows while a panel is open, or the new edge would let
    // clicks through.
    h.stage()->resize(1000, 700);
    EXPECT_DOUBLE_EQ(mask->width(), 1000);
    EXPECT_DOUBLE_EQ(mask->height(), 700);

    h.click(150, 150); // fading in: neither the panel nor what lies beneath
    h.click(600, 500);
    h.advance(250);
    h.click(150, 150);
    EXPECT_EQ(a->clicks, 0);
    EXPECT_EQ(groundClicks, 0);
    EXPECT_LT(a->alpha(), 1);
    // 350 ms in all, past the end of the fade-in, so the opacity is exactly 1 and the panel takes
    // input from here on.
    h.advance(100);
    EXPECT_EQ(a->alpha(), 1);
    EXPECT_EQ(a->events.back(), "showinend");
    h.click(150, 150);
    h.click(600, 500); // the mask blocks the ground
    EXPECT_EQ(a->clicks, 1);
    EXPECT_EQ(groundClicks, 0);

    a->showOut();
    EXPECT_EQ(order({a}), (Names{"0"})); // the mask goes at the start of the fade-out
    EXPECT_TRUE(PopCenter::getInstance()->panels().empty());
    h.click(150, 150); // the leaving panel lets clicks through to the ground
    h.click(600, 500);
    EXPECT_EQ(a->clicks, 1);
    // Both clicks arrive: the one over the fading panel and the one beside it, where the mask used
    // to be.
    EXPECT_EQ(groundClicks, 2);
    h.advance(350);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->events, (Names{"panelcomplete", "showin", "showinend", "showout", "showoutend"}));
}

TEST_F(Pop, TheMaskLiesUnderTheTopPanelAndReturnsUnderTheOneBelowWhenTheTopStartsLeaving) {
    auto a = panel(100, 100), b = panel(150, 150);
    PopCenter::POP(a);
    h.advance(350);
    PopCenter::POP(b);
    EXPECT_EQ(order({a, b}), (Names{"0", "mask", "1"}));
    h.advance(350);
    h.click(110, 110); // A's corner that B does not cover
    EXPECT_EQ(a->clicks, 0);

    // The mask moves below A at the start of B's fade-out, so A takes input again while B is still
    // visible above it.
    b->showOut();
    EXPECT_EQ(order({a, b}), (Names{"mask", "0", "1"}));
    h.click(110, 110);
    EXPECT_EQ(a->clicks, 1);
    h.advance(250);
    EXPECT_EQ(b->parent(), layer.get()); // still fading above A
    h.advance(100);
    EXPECT_EQ(order({a, b}), (Names{"mask", "0"}));

    // A panel leaving from the middle of the stack keeps the invariants.
    auto c = panel(300, 300), d = panel(350, 350);
    PopCenter::POP(c);
    PopCenter::POP(d);
    c->showOut();
    auto& list = PopCenter::getInstance()->panels();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], d);
    // C is fading out: it is still a child of the layer but no longer in panels(). The mask stays
    // directly under D, the top listed panel, and so lies above C.
    EXPECT_EQ(order({a, b, c, d}), (Names{"0", "2", "mask", "3"}));
    d->showOut();
    // With D leaving too, A is the one listed panel, so the mask drops to the bottom, below the
    // two that are still fading.
    EXPECT_EQ(order({a, b, c, d}), (Names{"mask", "0", "2", "3"}));
}

TEST_F(Pop, CloseAllImmediatelyOrWithFades) {
    auto a = panel(0, 0), b = panel(50, 50), c = panel(100, 100);
    for (auto& p : {a, b, c})
        PopCenter::POP(p);
    // No time has passed since the pops, so this also covers panels caught in their fade-in. They
    // are removed within the call, without a "showout" event.
    PopCenter::getInstance()->closeAll(true);
    for (auto& p : {a, b, c}) {
        EXPECT_EQ(p->parent(), nullptr);
        EXPECT_EQ(std::count(p->events.begin(), p->events.end(), "showout"), 0);
    }
    EXPECT_EQ(layer->numChildren(), 0);
    EXPECT_TRUE(PopCenter::getInstance()->panels().empty());

    auto d = panel(0, 0), e = panel(50, 50);
    PopCenter::POP(d);
    PopCenter::POP(e);
    h.advance(350);
    PopCenter::getInstance()->closeAll(false);
    // With fades, the mask and the list are cleared at once, while the panels stay in the layer
    // until they have faded.
    EXPECT_EQ(order({d, e}), (Names{"0", "1"}));
    EXPECT_TRUE(PopCenter::getInstance()->panels().empty());
    h.advance(150);
    EXPECT_GT(d->alpha(), 0);
    EXPECT_DOUBLE_EQ(d->alpha(), e->alpha()); // together
    h.advance(200);
    EXPECT_EQ(layer->numChildren(), 0);
}

TEST_F(Pop, APanelThatPreparesLaterIsMaskedAtOnceAndShownWhenReady) {
    auto a = panel(100, 100);
    a->holdPrepare = true;
    PopCenter::POP(a);
    // The panel is not in the layer yet but the mask already is, so the click below cannot reach
    // the ground during preparation.
    EXPECT_EQ(order({a}), (Names{"mask"}));
    h.click(600, 500);
    EXPECT_EQ(groundClicks, 0);
    a->ready();
    EXPECT_EQ(order({a}), (Names{"mask", "0"}));
    EXPECT_EQ(a->events, (Names{"panelcomplete", "showin"}));

    // Closed while still preparing: a late readiness shows nothing.
    auto b = panel(0, 0);
    b->holdPrepare = true;
    PopCenter::POP(b);
    // Closes both a, which is showing, and b, which is not in the layer yet. The later ready()
    // must not bring b back.
    PopCenter::getInstance()->closeAll(true);
    b->ready();
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(layer->numChildren(), 0);
}

TEST_F(Pop, ShowOutDuringTheFadeInCutsItShortAndTheFadeOutStartsFromTheReachedOpacity) {
    auto a = panel(100, 100);
    PopCenter::POP(a);
    h.advance(150);
    double reached = a->alpha();
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, 1);
    a->showOut();
    h.frames(1);
    // A fade-out that began at full opacity would jump above the reached value in its first frame.
    EXPECT_LT(a->alpha(), reached);
    h.advance(400);
    EXPECT_EQ(a->parent(), nullptr);
    // There is no "showinend", because the fade-in never got to its end.
    EXPECT_EQ(a->events, (Names{"panelcomplete", "showin", "showout", "showoutend"}));
    EXPECT_FALSE(a->mouseEnabled());
}

TEST_F(Pop, TheMaskIsDrawnWithTheOpacitySetAtItsNextAppearance) {
    SysSetting::popMaskAlpha = 0.3; // as the shell sets it right after start-up
    auto a = panel(0, 0);
    PopCenter::POP(a);
    auto px = h.pixel(600, 500);
    // A mask of opacity 0.3 leaves 70% of the white ground, 255 * 0.7 = 178.5 in the red channel.
    // The fixture's 0.4, had it been kept from start-up, would give 153, well outside the
    // tolerance.
    EXPECT_NEAR((px >> 16) & 0xff, 255 * 0.7, 1.5);
}

// Uses TEST rather than the Pop fixture, whose constructor would start the StageDriver that has to
// be absent here.
TEST(PopCenterStartup, WithoutAStartedStageDriverTheCentreTracesAndStaysUnstarted) {
    engine::headless::Harness h{200, 100};
    if (auto c = mkit::Singleton::getInstance<PopCenter>())
        c->destory();
    ASSERT_EQ(mkit::StageDriver::stage(), nullptr);
    fixtures::TraceCapture log;
    auto layer = engine::make<engine::Sprite>();
    PopCenter::getInstance()->startup(layer);
    EXPECT_TRUE(log.contains("[PopCenter]启用PopCenter需先启动StageDriver"));
    EXPECT_FALSE(PopCenter::getInstance()->started());
    // Leaves no unstarted centre behind for a later test to pick up.
    PopCenter::getInstance()->destory();
}
