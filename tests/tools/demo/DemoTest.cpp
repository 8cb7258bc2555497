// The demo scene driven through the harness: hover, drag, the control bar and the glider, the
// input field, the click and the background music.
#include "DemoScene.h"

#include "engine/core/Log.h"
#include "engine/display/BitmapData.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/sound/BgmPlayer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace engine;
using demo::DemoScene;

namespace {

struct DemoFixture : ::testing::Test {
    headless::Harness h{DemoScene::kWidth, DemoScene::kHeight, 0x000000};
    std::shared_ptr<DemoScene> scene = make<DemoScene>();
    void SetUp() override {
        h.stage()->addChild(scene);
        h.frames(1);
    }
};

} // namespace

TEST_F(DemoFixture, TheHoveredPortraitIsHighlightedAndADraggedOneFollowsThePointer) {
    auto p5 = h.findAs<Sprite>("demo/portraits/portrait_5");
    auto p6 = h.findAs<Sprite>("demo/portraits/portrait_6");
    // Just outside the portrait's left edge: the glow shows there, and goes with the pointer.
    const int gx = int(p5->x()) - 3, gy = int(p5->y() + DemoScene::kPortraitH / 2.0);
    const std::uint32_t plain = h.pixel(gx, gy);
    h.hoverObject(p5);
    EXPECT_TRUE(scene->highlighted(*p5));
    const std::uint32_t lit = h.pixel(gx, gy);
    EXPECT_NE(lit, plain);
    EXPECT_GT((lit >> 16) & 0xff, (plain >> 16) & 0xff); // warmer: yellow over the sky
    h.hoverObject(p6);
    EXPECT_FALSE(scene->highlighted(*p5));
    EXPECT_TRUE(scene->highlighted(*p6));
    EXPECT_EQ(h.pixel(gx, gy), plain);

    const Point start{p5->x(), p5->y()};
    const Point grab = headless::Harness::centreOf(*p5);
    h.drag(grab, {grab.x + 100, grab.y + 50});
    EXPECT_DOUBLE_EQ(p5->x(), start.x + 100);
    EXPECT_DOUBLE_EQ(p5->y(), start.y + 50);
    EXPECT_EQ(p5->parent()->getChildIndex(p5), p5->parent()->numChildren() - 1);
    EXPECT_EQ(scene->dragged(), nullptr);
    // Released: moving on does not carry it along.
    h.mouseMove(10, 10);
    EXPECT_DOUBLE_EQ(p5->x(), start.x + 100);
}

TEST_F(DemoFixture, TheControlBarPausesTheGliderScattersAndArranges) {
    auto glider = scene->glider();
    const double x0 = glider->x();
    h.frames(10);
    EXPECT_NE(glider->x(), x0);

    h.clickObject("demo/controls/btn_play");
    EXPECT_FALSE(scene->gliding());
    const double paused = glider->x();
    h.frames(10);
    EXPECT_DOUBLE_EQ(glider->x(), paused);
    h.clickObject("demo/controls/btn_play");
    EXPECT_TRUE(scene->gliding());
    h.frames(10);
    EXPECT_NE(glider->x(), paused);

    auto p7 = h.findAs<Sprite>("demo/portraits/portrait_7");
    const Point home{p7->x(), p7->y()};
    h.clickObject("demo/controls/btn_scatter");
    EXPECT_NE((Point{p7->x(), p7->y()}), home);
    h.clickObject("demo/controls/btn_arrange");
    EXPECT_EQ((Point{p7->x(), p7->y()}), home);
}

TEST_F(DemoFixture, TheLandscapeFillsTheStageBehindThePortraits) {
    // Sky at the top, hills at the bottom, nothing of the black stage showing.
    const std::uint32_t sky = h.pixel(450, 2), hill = h.pixel(5, 590);
    EXPECT_GT(sky & 0xff, (sky >> 16) & 0xff);          // blue above
    EXPECT_GT((hill >> 8) & 0xff, (hill >> 16) & 0xff); // green below
    EXPECT_NE(h.pixel(890, 300) & 0xffffff, 0u);
}

// --- the input field and the sound

namespace {

std::string sourceAssets() {
    const char* dir = std::getenv("VARNOK_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/assets";
}

// A scene with the project's own sounds.
struct SoundDemoFixture : ::testing::Test {
    headless::Harness h{DemoScene::kWidth, DemoScene::kHeight, 0x000000};
    std::shared_ptr<DemoScene> scene = make<DemoScene>(sourceAssets());
    std::shared_ptr<mkit::BgmPlayer> bgm;
    void SetUp() override {
        h.stage()->addChild(scene); // the first music starts here
        h.frames(1);
        bgm = mkit::BgmPlayer::getInstance();
    }
};

} // namespace

TEST_F(DemoFixture, TheEntryTakesComposedAndPastedTextOnceClicked) {
    auto entry = h.findAs<TextField>("demo/entry/text_entry");
    EXPECT_EQ(entry, scene->entry());
    EXPECT_EQ(h.findAs<TextField>("demo/entry/label_entry")->text(), "输入 / Type here:");
    EXPECT_EQ(entry->type(), TextFieldType::Input);
    EXPECT_GE(entry->fieldWidth(), 300);

    // Nothing reaches the field before it has the focus.
    h.typeText("x");
    EXPECT_EQ(entry->text(), "");
    h.clickObject(entry);
    EXPECT_EQ(h.stage()->focus(), entry);
    EXPECT_TRUE(h.platform().textInputActive());

    // Dark pixels over the start of the field, where the first characters go.
    auto ink = [&] {
        const Point at = entry->localToGlobal({3, 3});
        int n = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 30; ++x)
                n += (h.pixel(int(at.x) + x, int(at.y) + y) & 0xff) < 0x80;
        return n;
    };
    EXPECT_EQ(ink(), 0);
    h.compose("ni", 2);
    h.compose("nihao", 5);
    EXPECT_EQ(entry->composition(), "nihao");
    EXPECT_EQ(entry->text(), "");
    h.commitComposition("你好");
    EXPECT_EQ(entry->composition(), "");
    EXPECT_EQ(entry->text(), "你好");
    EXPECT_GT(ink(), 20); // drawn

    h.platform().setClipboardText(", Varnok!");
    h.pressKey(86, 'v', {.ctrl = true});
    EXPECT_EQ(entry->text(), "你好, Varnok!");
    EXPECT_EQ(entry->caretIndex(), entry->length());
}

TEST_F(SoundDemoFixture, TheMusicButtonClicksAndFadesOverToTheNextPiece) {
    ASSERT_TRUE(engine::Mixer::instance().isNull());
    ASSERT_TRUE(bgm->mysound());
    const auto first = bgm->mysound();
    EXPECT_EQ(first->name(), "bgm0.mp3");
    EXPECT_TRUE(bgm->playing());
    EXPECT_EQ(first->status(), mkit::MoSound::PLAYING);

    const int busy = engine::Mixer::instance().busyChannels();
    h.clickObject("demo/controls/btn_music");
    EXPECT_EQ(engine::Mixer::instance().busyChannels(), busy + 1); // the click
    // Fading out: still the first piece, quieter.
    h.advance(200);
    EXPECT_EQ(bgm->mysound(), first);
    EXPECT_LT(first->volume(), 1.0);
    EXPECT_GT(first->volume(), 0.0);

    h.advance(600);
    ASSERT_TRUE(bgm->mysound());
    EXPECT_EQ(bgm->mysound()->name(), "bgm1.mp3");
    EXPECT_EQ(bgm->mysound()->status(), mkit::MoSound::PLAYING);
    EXPECT_DOUBLE_EQ(bgm->mysound()->volume(), 1.0);
    EXPECT_EQ(first->status(), mkit::MoSound::STOPPED);
    EXPECT_EQ(scene->sound().musicIndex(), 1);
    // The click was short and has ended; the music plays on.
    EXPECT_EQ(engine::Mixer::instance().busyChannels(), busy);
}

TEST(DemoSound, AMissingOrBrokenSoundIsLoggedAndTheDemoGoesOnSilently) {
    struct Case {
        const char* what;
        const char* bgm0; // contents of sound/bgm0.mp3 and button1.mp3; nullptr: no file
        const char* expected;
    };
    const Case cases[] = {{"missing", nullptr, "no such file"},
                          {"not a sound", "this is no mp3", "cannot decode sound"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = std::filesystem::temp_directory_path() /
                         ("varnok_demo_sound_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "sound");
        for (const char* name : {"bgm0.mp3", "button1.mp3"})
            if (c.bgm0)
                std::ofstream(dir / "sound" / name, std::ios::binary) << c.bgm0;
        {
            LogCapture log;
            headless::Harness h{DemoScene::kWidth, DemoScene::kHeight, 0x000000};
            auto scene = make<DemoScene>(dir.string());
            h.stage()->addChild(scene);
            h.frames(1);
            EXPECT_TRUE(log.contains("cannot play " + (dir / "sound" / "bgm0.mp3").string()));
            EXPECT_TRUE(log.contains(c.expected)) << log.text();
            EXPECT_FALSE(mkit::BgmPlayer::getInstance()->playing());

            // The bar works on; the missing click is told once, not on every press.
            h.clickObject("demo/controls/btn_play");
            h.clickObject("demo/controls/btn_play");
            EXPECT_TRUE(scene->gliding());
            const std::string click = (dir / "sound" / "button1.mp3").string();
            const std::string& text = log.text();
            EXPECT_NE(text.find(click), std::string::npos);
            EXPECT_EQ(text.find(click), text.rfind(click));
            h.clickObject("demo/controls/btn_music");
            EXPECT_TRUE(log.contains("bgm1.mp3: no such file"));
            EXPECT_FALSE(mkit::BgmPlayer::getInstance()->playing());
            h.frames(3);
        }
        std::filesystem::remove_all(dir);
    }
}
