#include "mkit/display/BitFactory.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/display/struct/FrameCollector.h"
#include "tests/support/TestSkin.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace engine::skin;
using fixtures::loadTestLibrary;

TEST(BitFactory, CachesAndFallbacks) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    fixtures::TraceCapture log;
    auto c1 = mkit::BitFactory::createBitFrameCollector("skin.Anim");
    EXPECT_EQ(mkit::BitFactory::createBitFrameCollector("skin.Anim"), c1);
    // The second argument helps to identify a cached collector: the same class asked for with
    // "other" gives a separate one.
    EXPECT_NE(mkit::BitFactory::createBitFrameCollector("skin.Anim", "other"), c1);
    auto missing = mkit::BitFactory::createBitFrameCollector("skin.Missing");
    EXPECT_EQ(missing->length(), 1u);
    EXPECT_EQ(missing->get(0)->bitmapData()->width(), 2);
    EXPECT_TRUE(log.contains("] ReferenceError,没有找到相应的类"));
    EXPECT_EQ(mkit::BitFactory::createBitFrameCollector("skin.Missing"), missing);

    auto box = mkit::BitFactory::createBitmapData("skin.Box"); // a vector symbol's frame 1
    ASSERT_TRUE(box);
    EXPECT_TRUE(mkit::BitFactory::hasBitmapData("skin.Box"));
    EXPECT_EQ(mkit::BitFactory::createBitmapData("skin.None"), nullptr);
    EXPECT_TRUE(log.contains("工厂和域中均没有名为skin.None的bitmapData"));
    EXPECT_FALSE(mkit::BitFactory::hasBitmapData("skin.None"));
    mkit::BitFactory::removeBitmapDataMapping("skin.None"); // nothing happens

    // Mapping the name anew affects later bitmaps only: old keeps its pixels, while the next one
    // is 3 wide.
    auto old = mkit::BitFactory::createBitmap("skin.Box");
    mkit::BitFactory::mappingBitmapData("skin.Box", engine::BitmapData::create(3, 3));
    EXPECT_EQ(old->bitmapData(), box);
    EXPECT_EQ(mkit::BitFactory::createBitmap("skin.Box")->bitmapData()->width(), 3);
}
