/*
 * Runs the engine without a window through a harness that owns a stage, a virtual-time loop and an
 * in-memory platform. Tests build small display trees from coloured boxes, step frames or
 * simulated time, and then read pixels, present counts, pointer coordinates or recorded events.
 * Because time moves only when a test advances it, frame counts can be compared exactly. The
 * harness also installs its platform as the current one for as long as it lives.
 */
#include "engine/display/BitmapData.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/platform/headless/Harness.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <filesystem>
#include <unistd.h>

using namespace engine;
using engine::headless::Harness;

namespace {

// Draws the rectangle from the sprite's own origin and places it through its position, so x and y
// are relative to whichever parent it is added to.
std::shared_ptr<Sprite> box(const std::string& name, double x, double y, double w, double h,
                            std::uint32_t color) {
    auto s = make<Sprite>();
    s->setName(name);
    s->setPosition(x, y);
    s->graphics().beginFill(color);
    s->graphics().drawRect(0, 0, w, h);
    return s;
}

// Creates a uniquely named directory and removes it with its contents on scope exit, including
// when an assertion returns early from the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp overwrites the trailing X characters in place, so it needs this writable string
        // rather than a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "varnok-platform-XXXXXX");
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(Headless, ScreenshotWritesTheCurrentStageAsPng) {
    TempDir dir;
    Harness h(64, 48, 0x102030);
    auto red = box("red", 8, 8, 16, 16, 0xff0000);
    h.stage()->addChild(red);
    h.frames(1);
    // Moved after the last frame: the screenshot draws the change first.
    red->setPosition(40, 20);
    auto file = (dir.path / "shot.png").string();
    h.screenshot(file);

    // cairo returns a surface object even when reading fails, so the status has to be checked
    // before the size and pixels are used. The deleter releases the surface on each way out.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(
        cairo_image_surface_create_from_png(file.c_str()), &cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(png.get()), 64);
    ASSERT_EQ(cairo_image_surface_get_height(png.get()), 48);
    // The stride is in bytes and may include padding, so the row is found by byte offset before
    // the cast to 32-bit pixels. The mask drops the top byte, leaving RGB.
    auto px = [&](int x, int y) {
        auto* row =
            cairo_image_surface_get_data(png.get()) + y * cairo_image_surface_get_stride(png.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
    };
    // After the move the box covers x 40 to 55 and y 20 to 35, so (45,25) is red. (12,12) lay
    // inside the old position and must be background again.
    EXPECT_EQ(px(45, 25), 0xff0000u);
    EXPECT_EQ(px(12, 12), 0x102030u);
    EXPECT_EQ(h.pixel(45, 25), 0xffff0000u);

    // A missing parent directory is not created; the failure surfaces as an exception.
    EXPECT_THROW(h.screenshot((dir.path / "missing" / "shot.png").string()), std::runtime_error);
}

TEST(Headless, FramesRunInVirtualTimeAndPresentOnlyChanges) {
    Harness h(32, 32);
    EXPECT_EQ(&Platform::current(), &h.platform());
    int ticks = 0;
    auto mover = box("mover", 0, 0, 4, 4, 0x00ff00);
    mover->addEventListener(Event::ENTER_FRAME, Callback<Event&>([&](Event&) { ++ticks; }));
    h.stage()->addChild(mover);
    // Later counts are taken relative to this, so frames already run by the harness do not matter.
    const auto start = h.loop().frameCount();
    h.frames(5);
    EXPECT_EQ(h.loop().frameCount() - start, 5u);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(h.platform().presentCount(), 1u); // the first frame; nothing changed since
    mover->setX(10);
    h.frames(1);
    EXPECT_EQ(h.platform().presentCount(), 2u);
    ASSERT_FALSE(h.platform().lastPresented().empty());
    // The 4-pixel box moved from x 0 to 10, so old and new places together span 14 pixels. The
    // limit of 16 leaves a little margin and still rules out a full 32-pixel repaint.
    EXPECT_LE(h.platform().lastPresented()[0].width, 16);
    // One second at 30 frames per second gives 30 frames, on top of the 5 and 1 already run.
    h.advance(1000);
    EXPECT_EQ(h.loop().frameCount() - start, 6u + 30u);

    // Waiting for a condition moves virtual time only as far as needed, and gives up at the limit.
    const double t0 = h.loop().now();
    bool fired = false;
    h.loop().setTimeout(250, [&] { fired = true; });
    EXPECT_TRUE(h.advanceUntil([&] { return fired; }, 5000));
    // The wait may overshoot the timer by at most one frame period, about 33.3 ms.
    EXPECT_LT(h.loop().now() - t0, 250 + 1000.0 / 30 + 1e-6);
    EXPECT_FALSE(h.advanceUntil([] { return false; }, 100));
    EXPECT_NEAR(h.loop().now() - t0, 250 + 100, 1000.0 / 30 + 1e-6);
}

TEST(Headless, ThePlatformIsUninstalledWithTheEngine) {
    // Kept only to compare addresses once the harness is gone; it is not dereferenced.
    const Platform* installed = nullptr;
    {
        Harness h(8, 8);
        installed = &Platform::current();
        h.platform().setClipboardText("kept in memory");
        EXPECT_EQ(Platform::current().clipboardText(), "kept in memory");
    }
    EXPECT_NE(&Platform::current(), installed);
}

TEST(Harness, FindsObjectsByNamePathAndSaysWhichStepFailed) {
    Harness h(100, 100);
    auto panel = box("panel", 10, 10, 80, 80, 0xcccccc);
    auto row = box("row", 5, 5, 60, 20, 0xaaaaaa);
    auto ok = box("btn_ok", 10, 2, 20, 10, 0x00ff00);
    auto shape = make<Shape>();
    shape->setName("deco");
    panel->addChild(row);
    panel->addChild(shape);
    row->addChild(ok);
    h.stage()->addChild(panel);

    EXPECT_EQ(h.find("panel/row/btn_ok"), ok);
    EXPECT_EQ(h.findAs<Sprite>("panel/row"), row);
    // find reports an unresolved path as null, whereas get, used below, throws and names the
    // failing step.
    EXPECT_EQ(h.find("panel/nothing"), nullptr);
    EXPECT_EQ(h.find("panel//row"), nullptr);
    EXPECT_EQ(h.find(""), nullptr);

    struct Bad {
        const char* path;
        const char* message;
    };
    const Bad bad[] = {
        {"panel/rows/btn_ok", "no child 'rows' under 'panel' (children: row, deco)"},
        {"panel/deco/x", "no child 'x' under 'panel/deco' (not a container)"},
        {"nope", "no child 'nope' under stage (children: panel)"},
        {"panel//row", "empty step"},
    };
    for (const auto& b : bad) {
        try {
            h.get(b.path);
            ADD_FAILURE() << b.path << " resolved";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    // The path resolves, but to a Sprite, so a type mismatch throws instead of giving null.
    EXPECT_THROW(h.findAs<Shape>("panel/row"), std::runtime_error);
}

TEST(Harness, ClicksAnObjectAtItsCentreOnlyWhenItCanBeClicked) {
    Harness h(200, 200);
    auto panel = box("panel", 50, 40, 100, 100, 0xcccccc);
    auto ok = box("btn_ok", 10, 20, 30, 10, 0x00ff00);
    panel->addChild(ok);
    h.stage()->addChild(panel);

    // Parent offset, own offset and half the size add up: 50 + 10 + 15 = 75 across and 40 + 20 + 5
    // = 65 down.
    h.clickObject("panel/btn_ok");
    EXPECT_DOUBLE_EQ(h.stage()->stageMouseX(), 75);
    EXPECT_DOUBLE_EQ(h.stage()->stageMouseY(), 65);
    h.hoverObject(panel);
    EXPECT_DOUBLE_EQ(h.stage()->stageMouseX(), 100);

    // Three targets that cannot be clicked: one hidden, one never added to the stage, and a null
    // pointer. Each throws.
    ok->setVisible(false);
    EXPECT_THROW(h.clickObject("panel/btn_ok"), std::runtime_error);
    auto offStage = box("loose", 0, 0, 5, 5, 0);
    EXPECT_THROW(h.clickObject(offStage), std::runtime_error);
    EXPECT_THROW(h.clickObject(std::shared_ptr<DisplayObject>()), std::runtime_error);
}

TEST(Headless, KeysReachTheStageWithTheirCodesAndModifiers) {
    Harness h(10, 10);
    std::vector<std::string> seen;
    auto record = [&](Event& e) {
        auto* k = e.as<KeyboardEvent>();
        seen.push_back(e.type() + ":" + std::to_string(k->keyCode) + ":" +
                       std::to_string(k->charCode) + (k->ctrlKey ? ":ctrl" : "") +
                       (k->shiftKey ? ":shift" : ""));
    };
    h.stage()->addEventListener(KeyboardEvent::KEY_DOWN, Callback<Event&>(record));
    h.stage()->addEventListener(KeyboardEvent::KEY_UP, Callback<Event&>(record));
    // pressKey produces a down and an up, while keyDown leaves the key held, hence three records
    // in total. 99 is the character code of 'c'.
    h.pressKey(13, 13);
    h.keyDown(67, 'c', {.ctrl = true});
    EXPECT_EQ(seen,
              (std::vector<std::string>{"keyDown:13:13", "keyUp:13:13", "keyDown:67:99:ctrl"}));
}
