/*
 * Checks reading a skin library from XML, from both sides. The first test loads a fixture library
 * and looks its symbols up through the application's class space, then follows one clip across its
 * two frames. The second feeds broken XML to the parser through a helper that turns the thrown
 * SkinError into its text, and looks for the part of the message that helps an author find the
 * mistake.
 */
#include "engine/skin/SkinLibrary.h"
#include "engine/core/Loop.h"
#include "engine/text/TextField.h"
#include "tests/support/TestSkin.h"

#include <gtest/gtest.h>

using namespace engine::skin;
using fixtures::loadTestLibrary;

namespace {
// Returns an empty string when parsing succeeds. No expected text below is empty, so input that is
// wrongly accepted fails its case.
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
    // The library is not passed to the space here: its symbols must already be found there once
    // loadTestLibrary has returned.
    auto& space = ClassSpace::application();
    EXPECT_EQ(space.getDefinition("skin.Dot")->kind, SymbolKind::Bitmap);
    EXPECT_EQ(space.getDefinition("sound_click")->kind, SymbolKind::Sound);
    EXPECT_EQ(space.scale9Grid("skin.Box"), (engine::Rectangle{4, 4, 12, 12}));

    auto panel = space.createClip("skin.Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->totalFrames(), 2);
    EXPECT_EQ(panel->currentLabel(), "open");
    auto title = std::dynamic_pointer_cast<engine::TextField>(panel->getChildByName("text_title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "标题");
    // bold is optional in a format; unset counts as not bold.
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
    panel->gotoAndStop(2);
    EXPECT_EQ(panel->getChildByName("btn_yes"), yes); // one object across frames, moved
    EXPECT_DOUBLE_EQ(yes->x(), 20);
    // The title has no place in frame 2, so looking it up by name gives null after the jump.
    EXPECT_EQ(panel->getChildByName("text_title"), nullptr);

    auto a = space.createBitmapData("skin.Dot");
    auto b = space.createBitmapData("skin.Dot");
    // Two requests for one symbol must give two separate objects.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getPixel32(0, 0), 0xffff0000u);
    EXPECT_EQ(space.createSound("sound_click")->bytes.substr(0, 3), "ID3");
    // Asking for a clip under the name of a bitmap symbol gives null and does not throw.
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
    // A byte order mark, an XML declaration and a comment may all come before the root element.
    EXPECT_TRUE(
        SkinLibrary::looksLikeLibrary("\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- x --><skin>"));
    EXPECT_FALSE(SkinLibrary::looksLikeLibrary("\x89PNG\r\n"));
}
