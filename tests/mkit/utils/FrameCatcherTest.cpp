/*
 * Catches clips from the test library as bitmaps and checks picture size, offset, sharing of equal
 * frames and disposal. Both tests make a virtual-time loop and load the library before they look
 * up a clip by name.
 */
#include "mkit/utils/FrameCatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "tests/support/TestSkin.h"

#include <gtest/gtest.h>

using namespace engine::skin;
using fixtures::loadTestLibrary;

TEST(FrameCatcher, SizesAndOffsets) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    auto& space = ClassSpace::application();
    auto f = mkit::FrameCatcher::catchFrame(*space.createClip("skin.Offset"));
    EXPECT_EQ(f->bitmapData()->width(), 31);
    EXPECT_EQ(f->bitmapData()->height(), 21);
    EXPECT_EQ(f->floatX(), -10);
    EXPECT_EQ(f->floatY(), -4);
    // An empty clip still gives a bitmap, 2 x 2 and transparent, instead of one without a size.
    auto e = mkit::FrameCatcher::catchFrame(*space.createClip("skin.Empty"));
    EXPECT_EQ(e->bitmapData()->width(), 2);
    EXPECT_EQ(e->bitmapData()->height(), 2);
    EXPECT_EQ(e->floatX(), 0);
    EXPECT_EQ(e->bitmapData()->getPixel32(1, 1), 0u);
    // A null clip gives a collector of ten frames labelled "null" rather than a null result.
    auto placeholder = mkit::FrameCatcher::catchFrameCollector(nullptr);
    EXPECT_EQ(placeholder->label, "null");
    EXPECT_EQ(placeholder->length(), 10u);
}

TEST(FrameCatcher, IdenticalFramesShareOneObject) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    auto c =
        mkit::FrameCatcher::catchFrameCollector(ClassSpace::application().createClip("skin.Anim"));
    ASSERT_EQ(c->length(), 5u);
    EXPECT_EQ(c->get(1), c->get(2));
    EXPECT_NE(c->get(0), c->get(1));
    EXPECT_NE(c->get(3), c->get(4));
    // Holds the bitmaps past dispose() so that their state can be read; frames 1 and 2 are one
    // object, so its picture is in the list twice.
    std::vector<std::shared_ptr<engine::BitmapData>> pics;
    for (std::size_t i = 0; i < 5; ++i)
        pics.push_back(c->get(i)->bitmapData());
    c->dispose();
    for (auto& p : pics)
        EXPECT_TRUE(p->disposed());
}
