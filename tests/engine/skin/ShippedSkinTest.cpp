// The game's skin library as shipped: packed from its sources, and every symbol draws.
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/skin/SkinPacker.h"
#include "engine/text/TextField.h"
#include "tests/support/TextRing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace engine;
using namespace engine::skin;
namespace fs = std::filesystem;

namespace {

fs::path source() {
    const char* s = std::getenv("VARNOK_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(".");
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

struct TempDir {
    fs::path path = fs::temp_directory_path() /
                    ("skinpack-" + std::to_string(std::rand()) + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

std::shared_ptr<SkinLibrary> shipped() {
    return SkinLibrary::parse(read(source() / "assets" / "baseui.skin"), "baseui.skin");
}

} // namespace

// git keeps no file times, so the check compares what the sources pack to with the file.
TEST(ShippedSkin, PackedFileMatchesItsSources) {
    auto packed = packSkin(source() / "assets-src" / "skin", "baseui");
    for (auto& p : packed.problems)
        ADD_FAILURE() << p;
    EXPECT_GT(packed.symbols, 0);
    EXPECT_TRUE(packed.text == read(source() / "assets" / "baseui.skin"))
        << "assets/baseui.skin is older than assets-src/skin: build the target skin_pack";
}

TEST(ShippedSkin, EverySymbolAndFrameDrawsAPictureOfASaneSize) {
    Loop loop(Loop::Time::Virtual);
    auto lib = shipped();
    ASSERT_GT(lib->symbolNames().size(), 20u);
    for (auto& name : lib->symbolNames()) {
        EXPECT_TRUE(name.rfind("skin.", 0) == 0 && std::count(name.begin(), name.end(), '.') <= 2)
            << name << " is not named skin.area.Name";
        std::vector<std::shared_ptr<DisplayObject>> frames;
        if (lib->kind(name) == SymbolKind::Bitmap) {
            frames.push_back(make<Bitmap>(lib->createBitmapData(name)));
        } else if (lib->kind(name) == SymbolKind::Clip) {
            int total = lib->createClip(name)->totalFrames();
            for (int f = 1; f <= total; ++f) {
                auto c = lib->createClip(name);
                c->gotoAndStop(f);
                frames.push_back(c);
            }
        }
        for (std::size_t f = 0; f < frames.size(); ++f) {
            auto& d = *frames[f];
            Rectangle b = d.getBounds(&d);
            SCOPED_TRACE(name + " frame " + std::to_string(f + 1));
            // windows fit a 900 x 600 window at the game's interface scale of 1.1
            ASSERT_TRUE(b.width >= 4 && b.height >= 4 && b.width * 1.1 <= 900 &&
                        b.height * 1.1 <= 600)
                << b.width << " x " << b.height;
            auto px = BitmapData::create(static_cast<int>(std::ceil(b.width)),
                                         static_cast<int>(std::ceil(b.height)), true, 0);
            px->draw(d, Matrix::translation(-b.x, -b.y));
            int seen = 0;
            for (int y = 0; y < px->height(); ++y)
                for (int x = 0; x < px->width(); ++x)
                    seen += (px->getPixel32(x, y) >> 24) > 0x20;
            EXPECT_GE(seen, 16) << "next to nothing is drawn"; // text-only bodies draw little
        }
    }
}

TEST(ShippedSkin, PackerReportsSourcesItCannotPack) {
    TempDir dir;
    std::ofstream(dir.path / "a.xml") << "<skin>\n<bitmap name='skin.a.Gone' src='gone.png'/>\n"
                                         "<bitmap name='skin.a.Up' src='../x.png'/>\n</skin>\n";
    std::ofstream(dir.path / "b.xml") << "<skin><clip name='skin.b.C'><frame>";
    auto packed = packSkin(dir.path, "t");
    ASSERT_EQ(packed.problems.size(), 3u);
    EXPECT_EQ(packed.problems[0], "a.xml, symbol skin.a.Gone: names the missing file \"gone.png\"");
    EXPECT_NE(packed.problems[1].find("must name a file inside the source folder"),
              std::string::npos);
    EXPECT_NE(packed.problems[2].find("b.xml: not well-formed XML"), std::string::npos);
}

// Symbols the screens fetch by name rather than bind as parts: pictures, and the clips whose
// frames play (the here-mark, the walk-to cursor).
TEST(ShippedSkin, AssetsFetchedByNameHaveTheirKind) {
    Loop loop(Loop::Time::Virtual);
    auto lib = shipped();
    struct Want {
        const char* name;
        SymbolKind kind;
        int minFrames;
    } wants[] = {
        {"skin.login.Block", SymbolKind::Bitmap, 0},
        {"skin.worldmap.MapBlock", SymbolKind::Bitmap, 0},
        {"skin.worldmap.MapHere", SymbolKind::Clip, 8},
        {"skin.mouse.Position", SymbolKind::Clip, 4},
        {"skin.fight.HurtRed", SymbolKind::Clip, 1},
        {"skin.fight.HurtBlue", SymbolKind::Clip, 1},
    };
    for (auto& w : wants) {
        EXPECT_EQ(lib->kind(w.name), w.kind) << w.name;
        if (w.kind == SymbolKind::Clip && lib->kind(w.name) == SymbolKind::Clip) {
            EXPECT_GE(lib->createClip(w.name)->totalFrames(), w.minFrames) << w.name;
        }
    }
    // the site block fits the world map's grid step of 33 px
    EXPECT_LE(lib->createBitmapData("skin.worldmap.MapBlock")->width(), 33);
}

// Texts that stand over changing pictures (a filling bar, a portrait, the site caption and the
// clock under flying numbers) are outlined in the theme: drawn over white, as large as the game
// draws them, a dark ring holds each glyph apart and the glyph keeps its colour.
TEST(ShippedSkin, TextsOverChangingBackgroundsReadOnWhite) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    auto lib = shipped();
    struct Case {
        const char* symbol;
        const char* part;
        const char* text;
    } cases[] = {
        {"skin.ground.ExpBar", "text_info", "60/50"},
        {"skin.charpanel.ExpBar", "text_info", "60/50"},
        {"skin.common.HpBar", "text_info", "131/148"},
        {"skin.fight.Card", "text_exp", "EXP+10"},
        {"skin.fight.HurtRed", "text_hp", "暴击 -30"},
        {"skin.fight.HurtBlue", "text_hp", "会心 -12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + c.part);
        auto clip = lib->createClip(c.symbol);
        ASSERT_TRUE(clip);
        auto field = std::dynamic_pointer_cast<TextField>(clip->getChildByName(c.part));
        ASSERT_TRUE(field);
        field->setText(c.text);
        auto ring = testpx::ringOnWhite(*field, 1.1);
        ASSERT_GT(ring.cores, 20);
        EXPECT_GT(ring.colouredCores, ring.cores * 8 / 10);
        EXPECT_GT(ring.darkRim, ring.rim * 9 / 10);
    }
}
