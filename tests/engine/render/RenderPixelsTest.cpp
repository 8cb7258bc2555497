// Pixels and bounds of rendered scenes: transforms, scrollRect, colour transforms and filters.
#include "tests/support/PixelCheck.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Filters.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;
using testpx::hex;
using testpx::near;

namespace {
// x and y go into the drawing, not into the shape's position, which stays at 0,0. Tests can
// therefore still move the shape with setX or setPosition on top of it.
std::shared_ptr<Shape> box(std::uint32_t rgb, double x, double y, double w, double h) {
    auto s = make<Shape>();
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(x, y, w, h);
    return s;
}

// Draws `content` (as the only child of a holder) into a transparent 60x60 image.
std::shared_ptr<BitmapData> capture(const std::shared_ptr<DisplayObject>& content) {
    // The holder has no transform, alpha or filter of its own, so those set on the content are
    // applied as for any child, and the content's coordinates are the image's pixel coordinates.
    auto holder = make<Sprite>();
    holder->addChild(content);
    auto img = BitmapData::create(60, 60, true, 0);
    img->draw(*holder);
    return img;
}
} // namespace

TEST(RenderPixels, TransformsAndScrollRectPlacePixelsWhereTheBoundsSay) {
    auto stage = make<Stage>(100, 80);
    stage->setColor(0x000000);
    auto scaled = make<Sprite>();
    scaled->setPosition(10, 10);
    scaled->setScaleX(2);
    auto red = box(0xff0000, 0, 0, 10, 10);
    // The shift is scaled by the parent: 10 + 2 * 5 = 20 is the left edge and 2 * 10 = 20 the
    // width, so red fills columns 20 to 39.
    red->setX(5);
    scaled->addChild(red);
    stage->addChild(scaled);

    auto rotated = make<Bitmap>(BitmapData::create(4, 2, true, 0xff00ff00));
    rotated->setPosition(60, 10);
    // Turning by 90 degrees about the top left corner sends (x, y) to (-y, x). The 4x2 picture
    // becomes 2 wide and 4 high and lies left of its position: columns 58 and 59, rows 10 to 13.
    rotated->setRotation(90);
    stage->addChild(rotated);

    auto window = make<Sprite>();
    window->setPosition(10, 40);
    // The rectangle's corner lands on the sprite's position and the rest is cut off. Content
    // columns 5 to 9 (blue) show at 10 to 14, and 10 to 14 (yellow) at 15 to 19.
    window->setScrollRect(Rectangle{5, 0, 10, 10});
    window->addChild(box(0x0000ff, 0, 0, 10, 10));
    window->addChild(box(0xffff00, 10, 0, 10, 10));
    stage->addChild(window);
    stage->renderFrame();

    EXPECT_EQ(red->getBounds(nullptr), (Rectangle{20, 10, 20, 10}));
    EXPECT_EQ(window->visualGlobalBounds(), (Rectangle{10, 40, 10, 10}));
    // One line of probes for each object, with points just inside its edges and just outside, so a
    // shift by a single pixel is caught.
    struct Probe {
        int x, y;
        std::uint32_t argb;
    } probes[] = {
        {21, 11, 0xffff0000}, {39, 19, 0xffff0000}, {19, 11, 0xff000000}, {40, 11, 0xff000000},
        {58, 10, 0xff00ff00}, {59, 13, 0xff00ff00}, {57, 12, 0xff000000}, {60, 12, 0xff000000},
        {11, 45, 0xff0000ff}, {16, 45, 0xffffff00}, {21, 45, 0xff000000}, {9, 45, 0xff000000},
    };
    for (auto& p : probes)
        EXPECT_EQ(hex(stage->backBuffer()->getPixel32(p.x, p.y)), hex(p.argb)) << p.x << "," << p.y;
}

TEST(RenderPixels, ColourTransformsMultiplyOffsetTintAndConcatenate) {
    struct Row {
        const char* name;
        ColorTransform parent, child;
        std::uint32_t expected;
        // Allowed deviation, for results that fall between two whole values, such as 0x33 * 0.5 =
        // 25.5.
        int tol;
    };
    ColorTransform halfRed;
    halfRed.redMultiplier = 0.5;
    ColorTransform offsetHalfAlpha;
    // On the box colour 0x336699 the offsets give 51 + 16 = 0x43, 102 + 16 = 0x76 and 153 + 16 =
    // 0xa9, and alpha 255 * 0.5 rounds to 0x80.
    offsetHalfAlpha.redOffset = offsetHalfAlpha.greenOffset = offsetHalfAlpha.blueOffset = 16;
    offsetHalfAlpha.alphaMultiplier = 0.5;
    ColorTransform hidden;
    hidden.alphaOffset = -255;
    ColorTransform green;
    green.setColor(0x00ff00);
    ColorTransform noRed;
    noRed.redMultiplier = 0;
    // A tint of 0.5 halves the colour and adds half the tint: for blue, 153 * 0.5 + 255 * 0.5 =
    // 204 = 0xcc. In the last row the child's own transform has removed the red, and the parent's
    // tint works on what is left.
    Row rows[] = {
        {"identity", {}, {}, 0xff336699, 0},
        {"full tint", {}, ColorTransform::tint(0xff0000, 1), 0xffff0000, 0},
        {"half tint", {}, ColorTransform::tint(0x0000ff, 0.5), 0xff1a33cc, 1},
        {"multiplier", {}, halfRed, 0xff1a6699, 1},
        {"offsets and alpha", {}, offsetHalfAlpha, 0x804376a9, 2},
        {"alpha offset hides", {}, hidden, 0x00000000, 0},
        {"setColor", {}, green, 0xff00ff00, 0},
        {"parent over child", ColorTransform::tint(0x0000ff, 0.5), noRed, 0xff0033cc, 1},
    };
    for (auto& r : rows) {
        auto parent = make<Sprite>();
        auto child = box(0x336699, 0, 0, 10, 10);
        child->setColorTransform(r.child);
        parent->addChild(child);
        parent->setColorTransform(r.parent);
        auto img = capture(parent);
        EXPECT_TRUE(near(img->getPixel32(5, 5), r.expected, r.tol))
            << r.name << ": " << hex(img->getPixel32(5, 5)) << " expected " << hex(r.expected);
    }
}

TEST(RenderPixels, OuterGlowReachesBeyondTheObjectAndKnockOutRemovesIt) {
    struct Row {
        const char* name;
        bool inner, knockout;
        std::uint32_t centre; // straight ARGB at the middle of the square
        bool glowOutside, glowInsideEdge;
    } rows[] = {
        {"outer", false, false, 0xffff0000, true, false},
        {"outer knock-out", false, true, 0x00000000, true, false},
        {"inner", true, false, 0xffff0000, false, true},
        {"inner knock-out", true, true, 0x00000000, false, true},
    };
    for (auto& r : rows) {
        // The square covers columns 20 to 39, which the sample points below rely on.
        auto sq = box(0xff0000, 20, 20, 20, 20);
        sq->setFilters(
            {std::make_shared<GlowFilter>(0x00ff00, 1, 8, 8, 2, 1, r.inner, r.knockout)});
        auto img = capture(sq);
        // Blur 8 averages nine pixels, four to either side. At x 17 they are 13 to 21, two of them
        // in the square; at x 10 they are 6 to 14, none; at x 20 they are 16 to 24, four of them
        // outside.
        std::uint32_t outside = img->getPixel32(17, 30), far = img->getPixel32(10, 30),
                      edge = img->getPixel32(20, 30);
        // The nine samples around the middle all lie in the square, so an inner glow adds nothing
        // here and knocking out leaves the pixel empty.
        EXPECT_EQ(hex(img->getPixel32(30, 30)), hex(r.centre)) << r.name;
        EXPECT_EQ(far, 0u) << r.name;
        if (r.glowOutside) {
            // Two of the nine samples of the box cover the square: 2/9 * 255 * strength 2.
            EXPECT_TRUE(near(outside, 0x7100ff00, 2)) << r.name << ": " << hex(outside);
        } else {
            EXPECT_EQ(outside, 0u) << r.name;
        }
        if (r.glowInsideEdge) {
            // About 226 when the glow lies over the red square, and close to 255 when knocked out,
            // because the colour is straight and the lower coverage then shows in alpha alone.
            std::uint32_t g = (edge >> 8) & 0xff;
            EXPECT_GT(g, 0x80u) << r.name << ": " << hex(edge);
            // Four of nine samples lie outside: 4/9 * 255 * 2 = 226 of glow; over the square
            // unless it is knocked out.
            EXPECT_NEAR(double(edge >> 24), r.knockout ? 226 : 255, 2) << r.name;
        }
    }
    // The glow counts in the bounds used for damage, also from a parent's point of view.
    auto sq = box(0xff0000, 0, 0, 10, 10);
    sq->setFilters({std::make_shared<GlowFilter>(0x00ff00, 1, 8, 8, 2, 2)});
    auto parent = make<Sprite>();
    parent->setPosition(50, 50);
    parent->addChild(sq);
    auto stage = make<Stage>(100, 100);
    stage->addChild(parent);
    // Each of the two passes reaches 4 pixels, so the glow adds 8 on every side: 50 - 8 = 42 and
    // 10 + 2 * 8 = 26.
    EXPECT_EQ(parent->visualGlobalBounds(), (Rectangle{42, 42, 26, 26}));
}

TEST(RenderPixels, ColourMatrixGreyscaleAndBlur) {
    struct Row {
        // The greys of the three pure colours, 79, 155 and 21, add up to 255, which is why white
        // stays white.
        std::uint32_t rgb, grey;
    } rows[] = {{0xff0000, 0xff4f4f4f},
                {0x00ff00, 0xff9b9b9b},
                {0x0000ff, 0xff151515},
                {0xffffff, 0xffffffff}};
    for (auto& r : rows) {
        auto sq = box(r.rgb, 0, 0, 10, 10);
        sq->setFilters({std::make_shared<ColorMatrixFilter>(ColorMatrixFilter::greyscale())});
        auto img = capture(sq);
        EXPECT_TRUE(near(img->getPixel32(5, 5), r.grey)) << hex(img->getPixel32(5, 5));
        EXPECT_EQ(img->getPixel32(15, 5), 0u);
    }
    // A one-pixel line blurred by a three-pixel box spreads into thirds.
    auto line = box(0xffffff, 10, 0, 1, 40);
    // Horizontal blur 2 reaches one pixel to either side, and vertical blur 0 leaves the columns
    // alone. Each of the three columns gets 255 / 3 = 85 = 0x55 of alpha, while the straight
    // colour stays white.
    line->setFilters({std::make_shared<BlurFilter>(2, 0, 1)});
    auto img = capture(line);
    for (int x : {9, 10, 11})
        EXPECT_TRUE(near(img->getPixel32(x, 20), 0x55ffffff)) << x;
    EXPECT_EQ(img->getPixel32(8, 20), 0u);
    EXPECT_EQ(img->getPixel32(12, 20), 0u);
}

TEST(RenderPixels, LeafAlphaPaintsDirectlyAndContainerAlphaFlattensOverlaps) {
    // Two overlapping opaque squares in a container at alpha 0.5: the overlap shows only the
    // top square at half opacity (one layer), as if the container were flattened first.
    auto parent = make<Sprite>();
    parent->addChild(box(0xff0000, 0, 0, 20, 20));
    parent->addChild(box(0x0000ff, 10, 0, 20, 20));
    parent->setAlpha(0.5);
    auto img = capture(parent);
    // Applying the alpha to each square separately would let the red show through here and give an
    // alpha of 1 - 0.5 * 0.5 = 0.75, or 0xbf, instead of 0x80.
    EXPECT_TRUE(near(img->getPixel32(15, 5), 0x800000ff)) << hex(img->getPixel32(15, 5));
    EXPECT_TRUE(near(img->getPixel32(5, 5), 0x80ff0000));
    // A single bitmap with alpha.
    auto bmp = make<Bitmap>(BitmapData::create(8, 8, true, 0xff00ff00));
    // 255 * 0.25 = 63.75, which rounds to an alpha of 0x40.
    bmp->setAlpha(0.25);
    auto img2 = capture(bmp);
    EXPECT_TRUE(near(img2->getPixel32(3, 3), 0x4000ff00)) << hex(img2->getPixel32(3, 3));
}
