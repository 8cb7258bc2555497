// Pictures on whole pixels and filter images are composited by the engine's own loops: every
// pixel must be the one Cairo (pixman) gives for the same draw, over any background, at any
// alpha, under any clip, partly off the target.
#include "tests/support/PixelCheck.h"

#include "engine/display/Bitmap.h"
#include "engine/display/DirectComposite.h"
#include "engine/display/Filters.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/pixel/CairoPtr.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
// Soft edges, an opaque middle, transparent corners, and one pixel of alpha 0 with colour (not
// premultiplied: pixman adds it as it is).
std::shared_ptr<BitmapData> picture(int w, int h, std::uint32_t seed) {
    auto bd = BitmapData::create(w, h, true, 0);
    std::uint32_t* p = bd->data();
    double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double d = std::hypot((x - cx) / cx, (y - cy) / cy);
            if (d >= 1)
                continue;
            auto a = std::uint32_t(std::min(1.0, (1 - d) * 3) * 255);
            std::uint32_t r = (x * 37 + seed) % 256, g = (y * 53 + seed) % 256, b = (x ^ y) % 256;
            p[y * bd->stride() + x] =
                (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    p[0] = 0x00102030;
    bd->changed();
    return bd;
}

// A background with every channel value somewhere, some of it translucent.
void paintBackground(BitmapData& target) {
    std::uint32_t* p = target.data();
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            std::uint32_t a = (x + y) % 3 == 0 ? 0x80 : 0xff;
            std::uint32_t v = (std::uint32_t(x * 7 + y * 13) * 2654435761u) >> 8;
            std::uint32_t r = ((v >> 16) & 0xff) * a / 255, g = ((v >> 8) & 0xff) * a / 255,
                          b = (v & 0xff) * a / 255;
            p[y * target.stride() + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    target.changed();
}

struct Case {
    const char* name;
    int w, h; // the picture
    int x, y; // where it goes
    double alpha;
    Rectangle clip; // of the target
};
} // namespace

TEST(DirectComposite, PicturesOnWholePixelsGetCairosPixelsAtEveryAlphaClipAndEdge) {
    const Case cases[] = {
        {"inside, opaque paint", 64, 48, 10, 7, 1.0, {0, 0, 100, 80}},
        {"width not a multiple of eight", 37, 23, 3, 5, 1.0, {0, 0, 100, 80}},
        {"off the left and top", 64, 48, -20, -9, 1.0, {0, 0, 100, 80}},
        {"off the right and bottom", 64, 48, 70, 60, 1.0, {0, 0, 100, 80}},
        {"alpha 0.7", 64, 48, 10, 7, 0.7, {0, 0, 100, 80}},
        {"alpha 0.3 off an edge", 37, 23, -5, 70, 0.3, {0, 0, 100, 80}},
        {"alpha just below 1", 64, 48, 10, 7, 0.999, {0, 0, 100, 80}},
        {"alpha near 0", 64, 48, 10, 7, 0.004, {0, 0, 100, 80}},
        {"clipped to a rectangle", 64, 48, 10, 7, 1.0, {13, 9, 31, 17}},
        {"clipped, alpha 0.5", 64, 48, 10, 7, 0.5, {40, 20, 60, 11}},
        {"clip beside the picture", 64, 48, 10, 7, 1.0, {80, 60, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pic = picture(c.w, c.h, 17);
        BitmapData mine(100, 80, true, 0), cairos(100, 80, true, 0);
        paintBackground(mine);
        paintBackground(cairos);
        {
            CairoPtr cr(cairo_create(mine.surface()));
            cairo_rectangle(cr.get(), c.clip.x, c.clip.y, c.clip.width, c.clip.height);
            cairo_clip(cr.get());
            ASSERT_TRUE(compositeDirect(cr.get(), pic->surface(), c.x, c.y, c.alpha,
                                        pic->rowSpans().data()));
        }
        {
            CairoPtr cr(cairo_create(cairos.surface()));
            cairo_rectangle(cr.get(), c.clip.x, c.clip.y, c.clip.width, c.clip.height);
            cairo_clip(cr.get());
            cairo_set_source_surface(cr.get(), pic->surface(), c.x, c.y);
            cairo_rectangle(cr.get(), c.x, c.y, c.w, c.h);
            cairo_clip(cr.get());
            cairo_paint_with_alpha(cr.get(), c.alpha);
        }
        cairo_surface_flush(cairos.surface());
        EXPECT_EQ(testpx::firstDifference(mine, cairos), "");
    }
}

TEST(DirectComposite, DrawsIntoTheImageUnderItsDeviceOffsetAndLeavesOtherDrawsToCairo) {
    auto pic = picture(40, 30, 5);
    // An offscreen image placed at (100, 50) of the device, as the renderer draws groups.
    BitmapData mine(60, 50, true, 0), cairos(60, 50, true, 0);
    paintBackground(mine);
    paintBackground(cairos);
    for (BitmapData* t : {&mine, &cairos}) {
        cairo_surface_set_device_offset(t->surface(), -100, -50);
        CairoPtr cr(cairo_create(t->surface()));
        if (t == &mine) {
            ASSERT_TRUE(compositeDirect(cr.get(), pic->surface(), 110, 45, 0.6));
        } else {
            cairo_set_source_surface(cr.get(), pic->surface(), 110, 45);
            cairo_rectangle(cr.get(), 110, 45, 40, 30);
            cairo_clip(cr.get());
            cairo_paint_with_alpha(cr.get(), 0.6);
        }
        cairo_surface_set_device_offset(t->surface(), 0, 0);
    }
    EXPECT_EQ(testpx::firstDifference(mine, cairos), "");

    // What it does not draw itself it leaves to Cairo, having drawn nothing.
    BitmapData target(20, 20, true, 0);
    CairoPtr cr(cairo_create(target.surface()));
    EXPECT_FALSE(compositeDirect(cr.get(), pic->surface(), 0.5, 0, 1.0)) << "off the pixel grid";
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_ADD);
    EXPECT_FALSE(compositeDirect(cr.get(), pic->surface(), 0, 0, 1.0)) << "another operator";
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    cairo_arc(cr.get(), 10, 10, 7, 0, 7);
    cairo_clip(cr.get());
    EXPECT_FALSE(compositeDirect(cr.get(), pic->surface(), 0, 0, 1.0)) << "a round clip";
    cairo_reset_clip(cr.get());
    cairo_push_group(cr.get());
    EXPECT_FALSE(compositeDirect(cr.get(), pic->surface(), 0, 0, 1.0)) << "a group";
    cairo_pattern_destroy(cairo_pop_group(cr.get()));
    cr.reset();
    EXPECT_EQ(target.opaqueBounds(), Rectangle{});
}

TEST(DirectComposite, APictureChangedAfterItWasDrawnIsDrawnWithItsNewEdges) {
    // The rows' spans are kept per picture: a change must be seen on the next frame.
    auto stage = make<Stage>(50, 40);
    stage->setColor(0x204060);
    auto pic = picture(30, 30, 9);
    auto shown = make<Bitmap>(pic);
    shown->setPosition(5, 4);
    stage->addChild(shown);
    stage->renderFrame();
    pic->fillRect(Rectangle{0, 0, 30, 3}, 0xffff0000); // an opaque band over the corners
    pic->setPixel32(29, 29, 0x80ffffff);               // a corner that was transparent
    stage->renderFrame();
    EXPECT_EQ(testpx::hex(stage->backBuffer()->getPixel32(5, 4)), "ffff0000");
    EXPECT_EQ(testpx::hex(stage->backBuffer()->getPixel32(34, 5)), "ffff0000");
    EXPECT_TRUE(testpx::near(stage->backBuffer()->getPixel32(34, 33), 0xff90a0b0, 1))
        << testpx::hex(stage->backBuffer()->getPixel32(34, 33));
    EXPECT_EQ(testpx::differenceFromFullRedraw(*stage), "");
}

TEST(DirectComposite, TheStageColourIsLeftUnpaintedOnlyUnderAnOpaquePictureCoveringTheRedraw) {
    struct Row {
        const char* name;
        bool opaque;        // the picture: opaque, or one translucent pixel
        int w, h;           // its size (the stage is 40 x 30)
        double x, y;        // where it is
        PixelSnapping snap; // and how it snaps
        bool inSprite;      // as the first child of a plain sprite at (3, 2)
    } rows[] = {
        {"covering", true, 40, 30, 0, 0, PixelSnapping::Auto, false},
        {"covering, snapped from a fraction", true, 44, 34, -2.4, -1.6, PixelSnapping::Auto, false},
        {"covering at a fraction, not snapped", true, 44, 34, -1.5, -1.5, PixelSnapping::Never,
         false},
        {"with a translucent pixel", false, 40, 30, 0, 0, PixelSnapping::Auto, false},
        {"smaller than the redraw", true, 30, 30, 5, 0, PixelSnapping::Auto, false},
        {"in a sprite, covering", true, 50, 40, -5, -4, PixelSnapping::Auto, true},
        {"in a sprite, short of the edge", true, 40, 30, -3, -2, PixelSnapping::Auto, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto pic = BitmapData::create(r.w, r.h, true, 0xff336699);
        if (!r.opaque)
            pic->setPixel32(20, 15, 0x40ffffff);
        auto build = [&](Stage& stage, bool leadingShape) {
            stage.setColor(0x00ff00);
            if (leadingShape)
                stage.addChild(make<Shape>()); // anything first: the colour is painted
            auto b = make<Bitmap>(pic, r.snap);
            b->setPosition(r.x, r.y);
            if (r.inSprite) {
                auto holder = make<Sprite>();
                holder->setPosition(3, 2);
                holder->addChild(b);
                stage.addChild(holder);
            } else {
                stage.addChild(b);
            }
        };
        auto stage = make<Stage>(40, 30), reference = make<Stage>(40, 30);
        build(*stage, false);
        build(*reference, true);
        // Red drawn over all of it, then taken away: the redraw must not leave any of it.
        auto red = make<Shape>();
        red->graphics().beginFill(0xff0000);
        red->graphics().drawRect(0, 0, 40, 30);
        stage->addChild(red);
        stage->renderFrame();
        stage->removeChild(red);
        stage->renderFrame();
        reference->renderFrame();
        EXPECT_EQ(testpx::firstDifference(*stage->backBuffer(), *reference->backBuffer()), "");
    }
}
