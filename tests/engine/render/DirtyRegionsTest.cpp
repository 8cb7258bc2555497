// Incremental frames (only damaged rectangles redrawn, cached filter images reused) must give
// exactly the pixels of a full redraw of the same scene without caches.
#include "tests/support/PixelCheck.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Filters.h"
#include "engine/display/Renderer.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace engine;

namespace {
// The disc is centred between pixels when size is even, and d is the distance from the centre as a
// share of the radius, so the corners keep alpha 0. The size must be above 1: at 1 the radius c is
// 0 and d would be 0/0.
std::shared_ptr<BitmapData> softDisc(int size, std::uint32_t rgb) {
    auto bd = BitmapData::create(size, size, true, 0);
    double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x - c, y - c) / c;
            if (d >= 1)
                continue;
            // Alpha falls with the square of the distance, which leaves nearly every pixel
            // translucent. At size 32 even pixel (15, 15), with d about 0.046, gets 254 and not
            // 255.
            auto a = std::uint32_t((1 - d * d) * 255);
            // A ramp from left to right replaces the green of rgb, which the mask below drops: at
            // size 32 it runs from 0 to 247. Pixels drawn one column off therefore show as a
            // difference.
            std::uint32_t shade = std::uint32_t(255 * x / size);
            bd->setPixel32(x, y, (a << 24) | (rgb & 0xff00ff) | (shade << 8));
        }
    return bd;
}

// Replaces whatever g held with one of four drawings, each taking its sizes and colours from rng.
// Every call moves the generator on, so one more call changes all later choices of the same scene.
void drawSomething(Graphics& g, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 3), size(4, 30);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xffffff);
    g.clear();
    switch (kind(rng)) {
    case 0:
        g.beginFill(colour(rng), 0.8);
        g.drawRect(0, 0, size(rng), size(rng));
        break;
    case 1:
        g.lineStyle(3, colour(rng));
        g.beginFill(colour(rng));
        // The radius is 2 to 15 around (10, 10), so a large circle reaches x = -5, left of and
        // above the shape's own origin, even before the line's width is added.
        g.drawCircle(10, 10, size(rng) / 2.0);
        break;
    case 2: {
        GradientFill f;
        f.type = GradientType::Radial;
        f.colors = {colour(rng), colour(rng)};
        f.alphas = {1, 0.3};
        f.ratios = {0, 255};
        f.matrix = GradientFill::box(30, 20);
        g.beginGradientFill(f);
        g.drawRoundRect(0, 0, 30, 20, 8);
        break;
    }
    default:
        // An open path with a line and no fill, so the shape's bounds come from a curve and a
        // stroke alone.
        g.lineStyle(1.5, colour(rng), 0.7);
        g.moveTo(0, 0);
        g.curveTo(size(rng), 0, size(rng), size(rng));
        g.lineTo(2, 25);
        break;
    }
    g.endFill();
}

// A stage holding the features that make partial redraws hard, with lists from which the mutations
// pick at random. The lists own their objects, so one taken off the stage stays alive and can be
// changed while detached or put back later. Nothing is added to the lists once the constructor is
// done.
struct Scene {
    std::shared_ptr<Stage> stage = make<Stage>(160, 120);
    std::shared_ptr<BitmapData> disc = softDisc(32, 0xff0080);
    std::shared_ptr<BitmapData> other = softDisc(24, 0x00ff40);
    std::vector<std::shared_ptr<DisplayObject>> all;        // everything but the stage
    std::vector<std::shared_ptr<DisplayContainer>> holders; // where objects may be added
    std::vector<std::shared_ptr<Shape>> shapes;
    std::vector<std::shared_ptr<Bitmap>> bitmaps;
    std::shared_ptr<Sprite> scroller;
    std::mt19937 rng;

    explicit Scene(unsigned seed) : rng(seed) {
        stage->setColor(0x203040);
        holders.push_back(stage);
        // Red holds x and green holds y, so each background pixel has its own colour and a piece
        // redrawn from the wrong place is noticed. At (-10, -10) its 200 x 150 pixels cover the
        // whole 160 x 120 stage.
        auto bgData = BitmapData::create(200, 150, false, 0xff000000);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                bgData->setPixel(x, y, (std::uint32_t(x) << 16) | (std::uint32_t(y) << 8) | 0x40);
        auto bg = make<Bitmap>(bgData);
        bg->setPosition(-10, -10);
        add(stage, bg);

        // Four bitmaps share one disc, so a single pixel write damages several places at once. The
        // last starts at x = 115 and is 32 * 1.5 = 48 wide, ending at 163, past the right edge of
        // the stage.
        for (int i = 0; i < 4; ++i) {
            auto b = make<Bitmap>(disc, PixelSnapping::Auto, i == 3);
            b->setPosition(10 + 35 * i, 15 + 7 * i);
            if (i == 1)
                b->setAlpha(0.6);
            if (i == 3)
                b->setScaleX(1.5);
            add(stage, b);
        }
        auto tinted = make<Bitmap>(other);
        tinted->setColorTransform(ColorTransform::tint(0x3060ff, 0.6));
        tinted->setPosition(70, 70);
        add(stage, tinted);

        auto glow = sprite(stage, 135, 60); // reaches past the right edge
        glow->setFilters({std::make_shared<GlowFilter>(0xffff00, 0.9, 10, 10, 2, 2)});
        // Two children under one filter: a change to either must renew the filtered image of the
        // parent, not just the child's own rectangle.
        shape(glow, 0, 0);
        shape(glow, 12, 8);

        auto grey = sprite(stage, 20, 80);
        grey->setFilters({std::make_shared<ColorMatrixFilter>(ColorMatrixFilter::greyscale())});
        // The shared disc again, now under a filter, so a write to its pixels must also reach the
        // image cached for this sprite.
        add(grey, make<Bitmap>(disc));
        shape(grey, 10, 5);

        auto faded = sprite(stage, 60, 30);
        faded->setAlpha(0.5);
        shape(faded, 0, 0);
        shape(faded, 8, 6);
        // A filter inside a translucent parent, so a cached filter image is drawn as part of a
        // faded group.
        auto inner = shape(faded, 20, 20);
        inner->setFilters({std::make_shared<GlowFilter>(0x00ffff, 1, 6, 6, 3, 1, true)});

        scroller = sprite(stage, 100, 10);
        scroller->setScrollRect(Rectangle{5, 5, 30, 25});
        shape(scroller, 0, 0);
        add(scroller, make<Bitmap>(other));

        // A rotated cache with a scaled sprite inside it: changes two levels down, or in the
        // shared disc, must still refresh it.
        auto cached = sprite(stage, 40, 50);
        cached->setCacheAsBitmap(true);
        cached->setRotation(15);
        shape(cached, 0, 0);
        auto nested = sprite(cached, 10, 10);
        nested->setScaleY(0.8);
        shape(nested, 0, 0);
        add(nested, make<Bitmap>(disc));
    }

    // Puts o on the stage's tree and into every list that fits its type; a sprite lands in both
    // all and holders. Call it once per object, since a second call would list it twice and make
    // it likelier to be picked. The mutations move objects with addChildAt for that reason.
    void add(const std::shared_ptr<DisplayContainer>& to, const std::shared_ptr<DisplayObject>& o) {
        to->addChild(o);
        all.push_back(o);
        if (auto s = std::dynamic_pointer_cast<Shape>(o))
            shapes.push_back(s);
        if (auto b = std::dynamic_pointer_cast<Bitmap>(o))
            bitmaps.push_back(b);
        if (auto c = std::dynamic_pointer_cast<DisplayContainer>(o))
            holders.push_back(c);
    }
    std::shared_ptr<Sprite> sprite(const std::shared_ptr<DisplayContainer>& to, double x,
                                   double y) {
        auto s = make<Sprite>();
        s->setPosition(x, y);
        add(to, s);
        return s;
    }
    std::shared_ptr<Shape> shape(const std::shared_ptr<DisplayContainer>& to, double x, double y) {
        auto s = make<Shape>();
        drawSomething(s->graphics(), rng);
        s->setPosition(x, y);
        add(to, s);
        return s;
    }

    // v must not be empty, as size() - 1 would wrap round. The result refers into the list itself.
    template <class T> T& pick(std::vector<T>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    }
    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    using Mutation = std::function<void(Scene&)>;
    // The table is built once and shared by all scenes, so each function works only on the scene
    // passed to it. A row's position matters: the first test derives its seed from it and the
    // second picks rows by index, so a row inserted in the middle changes the scenes of those
    // after it.
    static const std::vector<std::pair<const char*, Mutation>>& mutations() {
        static const std::vector<std::pair<const char*, Mutation>> table = {
            {"move by whole pixels",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 // Whole steps keep the fraction an object already has, so one moved by a fraction
                 // earlier stays off the pixel grid.
                 o->setPosition(o->x() + s.integer(-20, 20), o->y() + s.integer(-20, 20));
             }},
            {"move by a fraction",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 o->setPosition(o->x() + s.uniform(-9, 9), o->y() + s.uniform(-9, 9));
             }},
            {"alpha", [](Scene& s) { s.pick(s.all)->setAlpha(s.uniform(0.2, 1)); }},
            {"remove",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 if (o->parent() && s.all.size() > 6)
                     o->removeFromParent();
             }},
            {"add",
             [](Scene& s) { // moves it when it has a parent already
                 auto& o = s.pick(s.all);
                 auto& to = s.pick(s.holders);
                 auto* c = dynamic_cast<DisplayContainer*>(o.get());
                 // An object cannot go into itself or into something it contains, as that would
                 // close a loop in the tree; such a pick changes nothing.
                 if (o.get() == to.get() || (c && c->contains(to.get())))
                     return;
                 // An object already in this holder leaves its place first, so there is one index
                 // fewer. With 5 children, one of them may go to 0 to 4, and a newcomer to 0 to 5.
                 int n = to->numChildren() - (o->parent() == to.get() ? 1 : 0);
                 to->addChildAt(o, s.integer(0, n));
             }},
            {"reorder",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 // A removed object has no parent and is left as it is. The new index may equal
                 // the old one, which is a frame with no visible change.
                 if (auto* p = o->parent())
                     p->setChildIndex(o.get(), s.integer(0, p->numChildren() - 1));
             }},
            {"filter on/off",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 if (!o->filters().empty()) {
                     o->setFilters({});
                 } else if (s.integer(0, 1)) {
                     o->setFilters({std::make_shared<GlowFilter>(0xff00ff, 1, s.integer(2, 12), 6,
                                                                 2, s.integer(1, 3), false,
                                                                 s.integer(0, 3) == 0)});
                 } else {
                     o->setFilters(
                         {std::make_shared<BlurFilter>(4, 2, 1),
                          std::make_shared<ColorMatrixFilter>(ColorMatrixFilter::greyscale())});
                 }
             }},
            {"tint",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 o->setColorTransform(o->colorTransform().isIdentity()
                                          ? ColorTransform::tint(0xff4000, s.uniform(0.2, 0.9))
                                          : ColorTransform{});
             }},
            {"pixel writes",
             [](Scene& s) {
                 auto& bd = s.integer(0, 1) ? s.disc : s.other;
                 // The rectangle can reach x = 26, past the 24 pixels of the smaller disc, so this
                 // also relies on fillRect clipping. The single pixel below stays within 0 to 23,
                 // which fits both discs.
                 bd->fillRect({double(s.integer(0, 20)), double(s.integer(0, 20)), 6, 4},
                              0x80000000u | std::uint32_t(s.integer(0, 0xffffff)));
                 bd->setPixel32(s.integer(0, 23), s.integer(0, 23), 0xffffffff);
             }},
            {"scrollRect",
             [](Scene& s) {
                 s.scroller->setScrollRect(Rectangle{s.uniform(-5, 15), s.uniform(-5, 15), 30, 25});
             }},
            {"visibility",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 o->setVisible(!o->visible());
             }},
            {"scale and rotation",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 // Scale and rotation are set, not added to, so repeated rounds cannot shrink or
                 // stretch an object without limit.
                 o->setScaleX(s.uniform(0.5, 1.5));
                 o->setRotation(s.uniform(-40, 40));
             }},
            {"graphics", [](Scene& s) { drawSomething(s.pick(s.shapes)->graphics(), s.rng); }},
            {"bitmap data swap",
             [](Scene& s) {
                 auto& b = s.pick(s.bitmaps);
                 // The discs are 32 and 24 pixels wide, so the bounds change with the data. The
                 // background can be picked too: it becomes a disc and never gets its own data
                 // back, which uncovers the stage colour.
                 b->setBitmapData(b->bitmapData() == s.disc ? s.other : s.disc);
             }},
            {"cacheAsBitmap",
             [](Scene& s) {
                 auto& o = s.pick(s.all);
                 o->setCacheAsBitmap(!o->cacheAsBitmap());
             }},
        };
        return table;
    }
};

} // namespace

TEST(DirtyRegions, EachMutationAloneRedrawsLikeAFullFrame) {
    const auto& table = Scene::mutations();
    for (std::size_t m = 0; m < table.size(); ++m) {
        Scene scene(unsigned(100 + m));
        scene.stage->renderFrame();
        // Checked before any mutation, so that a later difference can be put down to the mutation
        // and not to the scene itself.
        ASSERT_EQ(testpx::differenceFromFullRedraw(*scene.stage), "") << "first frame";
        for (int round = 0; round < 6; ++round) {
            // Rounds build on each other: the scene is not reset, so a toggle such as visibility
            // is tried both on and off.
            table[m].second(scene);
            scene.stage->renderFrame();
            std::string diff = testpx::differenceFromFullRedraw(*scene.stage);
            ASSERT_TRUE(diff.empty()) << table[m].first << ", round " << round << ": " << diff;
        }
    }
}

TEST(DirtyRegions, RandomMutationSequencesRedrawLikeFullFrames) {
    const auto& table = Scene::mutations();
    for (unsigned seed : {1u, 2u, 3u}) {
        Scene scene(seed);
        scene.stage->renderFrame();
        std::string log;
        for (int frame = 0; frame < 40; ++frame) {
            int n = scene.integer(1, 3);
            for (int i = 0; i < n; ++i) {
                const auto& [name, fn] =
                    table[std::size_t(scene.integer(0, int(table.size()) - 1))];
                // The log runs from the first frame of the seed, because a failure may depend on a
                // cache left by a much earlier change.
                log += std::string(name) + "; ";
                fn(scene);
            }
            // One frame for up to three mutations, so their damage has to be gathered correctly,
            // also when they touch the same object.
            scene.stage->renderFrame();
            std::string diff = testpx::differenceFromFullRedraw(*scene.stage);
            ASSERT_TRUE(diff.empty())
                << "seed " << seed << " frame " << frame << " after " << log << ": " << diff;
            // A frame without changes draws nothing.
            scene.stage->renderFrame();
            // This also fails if the comparison above left damage on the stage.
            ASSERT_TRUE(scene.stage->lastDrawn().empty()) << "seed " << seed << " frame " << frame;
        }
    }
}
