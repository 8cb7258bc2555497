/*
 * Follows skin symbols from XML text to the screen: a library is parsed, added to the
 * application-wide class space, and its symbols are then fetched by name through higher and higher
 * layers. Those layers are the space itself, the capture of clips into bitmap frames, the factory
 * that caches them, the short lookup helpers, and finally playback and mouse hits on a stage. The
 * library has to be in the space before a lookup by name can find it. Tests that play or capture
 * clips first build a loop on virtual time, so frames advance only when a test says so.
 */
#include "Fixtures.h"
#include "common/manager/resource/RM.h"
#include "common/view/FF.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/text/TextField.h"
#include "mkit/MkitSetting.h"
#include "mkit/display/BitFactory.h"
#include "mkit/utils/FrameCatcher.h"

#include <gtest/gtest.h>

using namespace engine::skin;

namespace {
// Several callers drop the returned pointer and look symbols up by name, so what they depend on is
// the registration in the space and not the return value.
std::shared_ptr<SkinLibrary> loadTestLibrary() {
    auto lib = SkinLibrary::parse(fixtures::read(fixtures::dir() / "test.skin"), "test.skin");
    ClassSpace::application().add(lib);
    return lib;
}
// Gives the parser's message, or an empty string when the XML is accepted. No expected fragment
// can be found in an empty string, so a wrongly accepted library fails its case. An exception
// other than SkinError passes through and fails the whole test.
std::string errorOf(const std::string& xml) {
    try {
        SkinLibrary::parse(xml, "bad.skin");
    } catch (const SkinError& e) {
        return e.what();
    }
    return "";
}
} // namespace

TEST(SkinLibrary, EveryFeatureOfTheTestLibrary) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    auto lib = loadTestLibrary();
    EXPECT_EQ(lib->name(), "test");
    auto& space = ClassSpace::application();
    EXPECT_EQ(space.getDefinition("skin.Dot")->kind, SymbolKind::Bitmap);
    EXPECT_EQ(space.getDefinition("sound_click")->kind, SymbolKind::Sound);
    EXPECT_EQ(space.scale9Grid("skin.Box"), (engine::Rectangle{4, 4, 12, 12}));

    auto panel = space.createClip("skin.Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->totalFrames(), 2);
    EXPECT_EQ(panel->currentLabel(), "open");
    // The cast gives null both for a missing child and for one of another type, and the ASSERT
    // stops the test before the pointer is used.
    auto title = std::dynamic_pointer_cast<engine::TextField>(panel->getChildByName("text_title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "标题");
    EXPECT_TRUE(title->defaultTextFormat().bold.value_or(false));
    EXPECT_FALSE(title->mouseEnabled());
    auto yes = panel->getChildByName("btn_yes");
    ASSERT_TRUE(std::dynamic_pointer_cast<engine::Clip>(yes));
    EXPECT_DOUBLE_EQ(yes->scaleX(), 2);
    EXPECT_DOUBLE_EQ(yes->alpha(), 0.8);
    auto anim = std::dynamic_pointer_cast<engine::Clip>(panel->getChildByName("mc_anim"));
    ASSERT_TRUE(anim);
    EXPECT_FALSE(anim->visible());
    EXPECT_EQ(anim->totalFrames(), 5); // repeat="2" makes two frames
    EXPECT_DOUBLE_EQ(anim->x(), 50);
    // Frames count from 1, so this is the second and last one. The pointer taken on frame 1 must
    // still be the child here, now at x 20, while the title exists on frame 1 only.
    panel->gotoAndStop(2);
    EXPECT_EQ(panel->getChildByName("btn_yes"), yes); // one object across frames, moved
    EXPECT_DOUBLE_EQ(yes->x(), 20);
    EXPECT_EQ(panel->getChildByName("text_title"), nullptr);

    // Each request makes its own picture, so drawing into one copy leaves the next one as the
    // library defined it.
    auto a = space.createBitmapData("skin.Dot");
    auto b = space.createBitmapData("skin.Dot");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getPixel32(0, 0), 0xffff0000u);
    EXPECT_EQ(space.createSound("sound_click")->bytes.substr(0, 3), "ID3");
    // Asking for a clip under the name of a bitmap symbol gives null; the picture is not wrapped
    // in a clip.
    EXPECT_EQ(space.createClip("skin.Dot"), nullptr);
    EXPECT_FALSE(space.hasDefinition("skin.Nothing"));
}

TEST(SkinLibrary, MalformedLibrariesNameTheSymbolAndLine) {
    struct Case {
        std::string xml, expect;
    } cases[] = {
        {"<skin><clip name='a'><frame><rect width='1' height='1' "
         "fill='#ff'/></frame></clip></skin>",
         "bad.skin line 1, symbol a: not a colour"},
        {"<skin>\n<clip name='a'>\n<frame>\n<instance symbol='b'/></frame></clip></skin>",
         "bad.skin line 4, symbol a: refers to the missing symbol \"b\""},
        {"<skin><clip name='a'><frame><instance symbol='c'/></frame></clip>"
         "<clip name='c'><frame><instance symbol='a'/></frame></clip></skin>",
         "contains itself"},
        {"<skin><clip name='a'><frame><path d='M0 0 X 3' fill='#000000'/></frame></clip></skin>",
         "symbol a: path data: unknown command"},
        {"<skin><bitmap name='p'>!!!</bitmap></skin>", "symbol p: the content is not base64"},
        {"<skin><bitmap name='p'>aGVsbG8=</bitmap></skin>", "symbol p: not a picture"},
        {"<skin><clip name='a'/></skin>", "symbol a: a clip needs at least one <frame>"},
        {"<skin><clip name='a'><frame><image symbol='a'/></frame></clip></skin>",
         "needs a bitmap symbol"},
        {"<skin><clip name='a'><frame/></clip><clip name='a'><frame/></clip></skin>",
         "defined twice"},
        {"<skin><clip name='a'><frame>", "line 1: not well-formed XML"},
        {"<skins/>", "the root element must be <skin>"},
        {"<skin><clip name='a'><frame><rect width='x' fill='#000000'/></frame></clip></skin>",
         "attribute width is not a number"},
    };
    for (auto& c : cases) {
        std::string e = errorOf(c.xml);
        EXPECT_NE(e.find(c.expect), std::string::npos) << c.xml << "\n -> " << e;
    }
    // A byte order mark, an XML declaration and a comment may all stand before the root tag, so
    // the check has to look past them.
    EXPECT_TRUE(
        SkinLibrary::looksLikeLibrary("\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- x --><skin>"));
    EXPECT_FALSE(SkinLibrary::looksLikeLibrary("\x89PNG\r\n"));
}

TEST(FrameCatcher, SizesAndOffsets) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    auto& space = ClassSpace::application();
    auto f = mkit::FrameCatcher::catchFrame(*space.createClip("skin.Offset"));
    EXPECT_EQ(f->bitmapData()->width(), 31);
    EXPECT_EQ(f->bitmapData()->height(), 21);
    EXPECT_EQ(f->floatX(), -10);
    EXPECT_EQ(f->floatY(), -4);
    // A clip with nothing to draw still gives a real picture, 2 x 2 and fully transparent, so
    // callers have a bitmap to work with.
    auto e = mkit::FrameCatcher::catchFrame(*space.createClip("skin.Empty"));
    EXPECT_EQ(e->bitmapData()->width(), 2);
    EXPECT_EQ(e->bitmapData()->height(), 2);
    EXPECT_EQ(e->floatX(), 0);
    EXPECT_EQ(e->bitmapData()->getPixel32(1, 1), 0u);
    // A null clip gives a labelled placeholder of ten frames instead of a null collector.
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
    // Equality here means the same object. Indices count from 0, so these are the second and third
    // frames.
    EXPECT_EQ(c->get(1), c->get(2));
    EXPECT_NE(c->get(0), c->get(1));
    EXPECT_NE(c->get(3), c->get(4));
    // The pictures are held here so that they can still be asked about after dispose(). The shared
    // frame puts one picture in the list twice, so disposal has to cope with meeting it again.
    std::vector<std::shared_ptr<engine::BitmapData>> pics;
    for (std::size_t i = 0; i < 5; ++i)
        pics.push_back(c->get(i)->bitmapData());
    c->dispose();
    for (auto& p : pics)
        EXPECT_TRUE(p->disposed());
}

TEST(BitFactory, CachesAndFallbacks) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    engine::LogCapture log;
    // The cache key is the name plus the optional second argument: the same name with "other"
    // gives a separate collector.
    auto c1 = mkit::BitFactory::createBitFrameCollector("skin.Anim");
    EXPECT_EQ(mkit::BitFactory::createBitFrameCollector("skin.Anim"), c1);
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

    // A new mapping serves later requests only. The bitmap made before it keeps the old picture,
    // and the one made after it shows the picture 3 wide.
    auto old = mkit::BitFactory::createBitmap("skin.Box");
    mkit::BitFactory::mappingBitmapData("skin.Box", engine::BitmapData::create(3, 3));
    EXPECT_EQ(old->bitmapData(), box);
    EXPECT_EQ(mkit::BitFactory::createBitmap("skin.Box")->bitmapData()->width(), 3);
}

TEST(FF, Lookups) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    engine::LogCapture log;
    EXPECT_EQ(common::FF::getMC("skin.Nothing"), nullptr);
    EXPECT_TRUE(log.contains("没有找到名为[skin.Nothing]的MovieClip"));
    auto a = common::FF::getMC("skin.Box", true), b = common::FF::getMC("skin.Box");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->cacheAsBitmap());
    // Every call gives a new display object, so each can be placed on its own, but they share one
    // picture from the factory's cache.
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
    EXPECT_TRUE(common::RM::SND()->hasResource("sound_click"));
    EXPECT_EQ(common::RM::SND()->getSound("sound_click"), s);
}

TEST(BitMovieClip, TimingFramesAndProcess) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    auto collector = std::make_shared<mkit::FrameCollector>("", 4);
    // Frame i sits at x = i, so the position of the inner bitmap tells which frame is shown: frame
    // 4 gives x 3.
    for (std::size_t i = 0; i < 4; ++i)
        collector->set(
            i, std::make_shared<mkit::BitFrame>(engine::BitmapData::create(1, 1), int(i), 0));
    auto clip = engine::make<mkit::BitMovieClip>(collector, 10);
    EXPECT_EQ(clip->frameTime(), 100);
    EXPECT_FALSE(clip->isPlaying());
    std::vector<int> advancedOn;
    // At 10 fps a frame lasts 100 ms. Four ticks of 33 make 132, which advances and leaves 32;
    // three more make 131, which advances at tick 7. If the remainder were dropped, the second
    // step would come at tick 8.
    for (int t = 1; t <= 7; ++t) {
        int before = clip->currentFrame();
        clip->tick(33);
        if (clip->currentFrame() != before)
            advancedOn.push_back(t);
    }
    EXPECT_EQ(advancedOn, (std::vector<int>{4, 7}));
    // Frame numbers out of range are clamped to the first or last frame.
    clip->gotoAndStop(0);
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->gotoAndStop(99);
    EXPECT_EQ(clip->currentFrame(), 4);
    EXPECT_DOUBLE_EQ(clip->bitmap->x(), 3);
    clip->setProcess(1.5);
    EXPECT_EQ(clip->currentFrame(), 4);
    clip->setProcess(0.5);
    EXPECT_EQ(clip->currentFrame(), 3); // (4 - 1) x 0.5 = 1.5 rounds up to 2
    clip->gotoAndStop(1);
    // Reading gives current frame / total, here 1 / 4, which is not the inverse of setProcess():
    // setting 0.25 gives (4 - 1) x 0.25 = 0.75, rounded to 1, which is frame 2.
    EXPECT_DOUBLE_EQ(clip->process(), 0.25);
    auto five = std::make_shared<mkit::FrameCollector>("", 5);
    auto c5 = engine::make<mkit::BitMovieClip>(five, 0);
    c5->setProcess(0.5);
    EXPECT_EQ(c5->currentFrame(), 3);

    // fps 0 on the stage: one frame per tick; driven from being added, even if never played.
    auto stage = engine::make<engine::Stage>(100, 100);
    // At 10 frames a second, each advance of 100 ms is exactly one tick.
    loop.setFrameRate(10);
    clip->setFps(0);
    stage->addChild(clip);
    EXPECT_TRUE(clip->driven());
    EXPECT_FALSE(clip->isPlaying());
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        loop.advance(100);
        seen.push_back(clip->currentFrame());
    }
    EXPECT_EQ(seen.size(), 5u);
    // Only the step between neighbours is checked, not the starting frame; the modulo covers the
    // wrap, as 4 % 4 + 1 = 1.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 1] % 4 + 1);
    clip->stop();
    int held = clip->currentFrame();
    loop.advance(300);
    EXPECT_EQ(clip->currentFrame(), held);

    auto one = engine::make<mkit::BitMovieClip>(std::make_shared<mkit::FrameCollector>("", 1));
    stage->addChild(one);
    // A single frame has nothing to play, so play() leaves the clip not playing, yet the stage
    // still drives it.
    one->play();
    EXPECT_FALSE(one->isPlaying());
    EXPECT_TRUE(one->driven());
}

TEST(BitMouse, PixelHitsAndThinning) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    auto stage = engine::make<engine::Stage>(50, 50);
    auto sprite = common::FF::getBMS("skin.Dot"); // 4 x 4: left half opaque, right transparent
    sprite->setPosition(10, 10);
    stage->addChild(sprite);
    // The third argument chooses between testing the pixel and testing the box. The point 13.5
    // lies 3.5 into the sprite, inside the box but on a transparent column.
    EXPECT_TRUE(sprite->hitTestPoint(10.5, 10.5, true));
    EXPECT_FALSE(sprite->hitTestPoint(13.5, 10.5, true));
    EXPECT_TRUE(sprite->hitTestPoint(13.5, 10.5, false));
    EXPECT_FALSE(sprite->hitTestPoint(30, 30, false));
    // The limit is strict: a pixel counts as hit only when its alpha is above it, so 128 misses
    // and 129 hits.
    sprite->minAlphaValue = 128;
    EXPECT_FALSE(sprite->hitTestPoint(10.5, 13.5, true)); // alpha 128
    EXPECT_TRUE(sprite->hitTestPoint(11.5, 13.5, true));  // alpha 129
    sprite->minAlphaValue = 0;

    // The setting is static and not a member of this sprite. It says how many moves may reuse a
    // result before the pixel is tested again.
    mkit::MkitSetting::bitMouseAccuracy = 3;
    std::vector<bool> enabled;
    stage->injectMouseMove(10.5, 10.5); // tested: opaque
    enabled.push_back(sprite->mouseEnabled());
    for (int i = 0; i < 4; ++i) {
        stage->injectMouseMove(13.5, 10.5); // transparent
        enabled.push_back(sprite->mouseEnabled());
    }
    // The decision stands for three more moves; the fifth move tests again.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false}));
}
