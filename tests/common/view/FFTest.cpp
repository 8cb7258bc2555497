/*
 * Looks up skin symbols by name through the FF getters and checks what comes back: nullptr with a
 * logged message for an unknown name, separate objects per call for clips and bitmaps, and shared
 * pixel data beneath the bitmaps.
 */
#include "common/view/FF.h"
#include "common/manager/resource/RM.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/display/BitFactory.h"
#include "tests/support/TestSkin.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace engine::skin;
using fixtures::loadTestLibrary;

TEST(FF, Lookups) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    // Capturing starts before the failing lookup, since the message is written during that call.
    fixtures::TraceCapture log;
    EXPECT_EQ(common::FF::getMC("skin.Nothing"), nullptr);
    EXPECT_TRUE(log.contains("没有找到名为[skin.Nothing]的MovieClip"));
    auto a = common::FF::getMC("skin.Box", true), b = common::FF::getMC("skin.Box");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->cacheAsBitmap());
    auto m1 = common::FF::getBM("skin.Dot"), m2 = common::FF::getBM("skin.Dot");
    EXPECT_NE(m1, m2);
    EXPECT_EQ(m1->bitmapData(), m2->bitmapData());
    EXPECT_EQ(common::FF::getBMC("skin.Anim", 10)->totalFrames(), 5);
    EXPECT_TRUE(common::FF::getBMMC("skin.Anim"));
    EXPECT_EQ(common::FF::getBMS("skin.Dot")->bitmap->bitmapData(), m1->bitmapData());
    EXPECT_EQ(common::FF::getFC("skin.Anim"),
              mkit::BitFactory::createBitFrameCollector("skin.Anim"));
    // A sound symbol of a loaded library is found by SndManager and stored on first use.
    auto s = common::RM::SND()->getSound("sound_click");
    // This must follow getSound(), because that call is what stores the sound; the next lookup
    // then returns the same object.
    EXPECT_TRUE(common::RM::SND()->hasResource("sound_click"));
    EXPECT_EQ(common::RM::SND()->getSound("sound_click"), s);
}
