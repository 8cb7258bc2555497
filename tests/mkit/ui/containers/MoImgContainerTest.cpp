#include "mkit/ui/containers/MoImgContainer.h"

#include "engine/display/Sprite.h"
#include "engine/platform/headless/Harness.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/display/NetBitImg.h"
#include "tests/mkit/display/PictureServer.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {

// The one symbol these tests need: a 100 x 100 frame.
std::shared_ptr<engine::DisplayObject> boxSkin() {
    static auto lib = engine::skin::SkinLibrary::parse(R"(<skin name="boxes">
  <clip name="skin.test.Box"><frame>
    <rect x="0" y="0" width="100" height="100" fill="#dddddd"/>
  </frame></clip>
</skin>)",
                                                       "boxes.skin");
    return lib->createClip("skin.test.Box");
}

std::shared_ptr<engine::Sprite> rect(double w, double h) {
    auto s = engine::make<engine::Sprite>();
    s->graphics().beginFill(0x3366cc);
    s->graphics().drawRect(0, 0, w, h);
    return s;
}

struct Box : ::testing::Test {
    engine::headless::Harness h{400, 300};
    pictures::Site site;
    std::shared_ptr<MoImgContainer> box = engine::make<MoImgContainer>(boxSkin());
    Box() { h.stage()->addChild(box); }
    void waitLoaded(const std::shared_ptr<NetImg>& img) {
        ASSERT_TRUE(h.loop().waitUntil([&] { return img->parent() == box.get(); }));
    }
};

} // namespace

TEST_F(Box, DisplayObjectsAreStretchedOrFittedAndCentred) {
    ASSERT_EQ(box->width(), 100);
    auto a = rect(400, 200);
    a->setPosition(2, 2);
    box->fillImg(a, 5);
    EXPECT_EQ(a->width(), 90);
    EXPECT_EQ(a->height(), 90);
    EXPECT_EQ(a->x(), 7); // padding added to where it was
    EXPECT_EQ(box->img(), a);

    auto b = rect(400, 200);
    box->loadImg(b, true, true, 3);
    EXPECT_EQ(a->parent(), nullptr); // the previous picture leaves
    EXPECT_EQ(b->width(), 94);
    EXPECT_EQ(b->height(), 47);
    EXPECT_EQ(b->x(), 3);
    EXPECT_EQ(b->y(), 26.5);

    auto c = rect(40, 20);
    box->loadImg(c, false, true);
    EXPECT_EQ(c->x(), 0);
    EXPECT_EQ(c->width(), 40);
}

TEST_F(Box, NetworkImagesArePlacedWhenTheyArriveAndTheLastToArriveStays) {
    // Fitted: shown only once arrived, 94 x 47 at (3, 26.5).
    auto fitted = box->loadNetBitImg(site.url("/pics/400x200.png", "box"), true, true, 3);
    EXPECT_EQ(fitted->parent(), nullptr);
    waitLoaded(fitted);
    EXPECT_NEAR(fitted->width(), 94, 1e-9);
    EXPECT_NEAR(fitted->height(), 47, 1e-9);
    EXPECT_EQ(fitted->x(), 3);
    EXPECT_EQ(fitted->y(), 26.5);
    // The same URL again: cached, placed within the call.
    auto again = box->loadNetBitImg(site.url("/pics/400x200.png", "box"), true, true, 3);
    EXPECT_EQ(again->parent(), box.get());
    EXPECT_EQ(fitted->parent(), nullptr);

    // Stretched: in place at once, at (padding, padding), before its picture came.
    auto filled = box->fillNetImg(site.url("/pics/200x200.png", "fill"), 4);
    EXPECT_EQ(filled->parent(), box.get());
    EXPECT_EQ(filled->x(), 4);
    EXPECT_EQ(filled->y(), 4);
    ASSERT_TRUE(h.loop().waitUntil([&] { return filled->loaded(); }));
    EXPECT_EQ(filled->width(), 92);
    EXPECT_DOUBLE_EQ(filled->loaderContent()->scaleX(), 0.46);

    // Two loads in a row: each is placed when it arrives, and the later arrival stays.
    site.server.route("GET", "/pics/held.png",
                      testsupport::HttpTestResponse::held(pictures::png(60, 30, 0xffcc3333)));
    auto held = box->loadNetImg(site.url("/pics/held.png"));
    auto failed = box->loadNetImg(site.url("/pics/none.png"));
    waitLoaded(failed);
    EXPECT_EQ(failed->x(), 25); // the 50 x 50 mark, centred
    EXPECT_EQ(failed->y(), 25);
    ASSERT_TRUE(h.loop().waitUntil([&] { return site.server.heldCount() == 1; }));
    site.server.release();
    waitLoaded(held);
    EXPECT_EQ(failed->parent(), nullptr);
    EXPECT_EQ(box->img(), held);
    EXPECT_EQ(held->x(), 20);
    EXPECT_EQ(held->y(), 35);
    EXPECT_EQ(box->numChildren(), 2); // the skin and one picture
}
