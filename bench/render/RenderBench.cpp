// Frame costs of a typical screen: a 900x600 stage over a 1200x900 background picture, 40
// portraits of 200x200 with soft alpha edges, a few vector panels, and optionally 10 glowing
// portraits. Run from a Release build: build/rel/bench/render/render_bench
#include "engine/display/Bitmap.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/render/Filters.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace engine;

namespace {
std::shared_ptr<BitmapData> background() {
    auto bd = BitmapData::create(1200, 900, true, 0);
    std::uint32_t* p = bd->data();
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x)
            p[y * bd->stride() + x] = 0xff000000u | (std::uint32_t(x * 255 / 1200) << 16) |
                                      (std::uint32_t(y * 255 / 900) << 8) | 0x60;
    bd->changed();
    return bd;
}

// A soft disc with a diagonal colour gradient, premultiplied.
std::shared_ptr<BitmapData> portrait(int seed) {
    auto bd = BitmapData::create(200, 200, true, 0);
    std::uint32_t* p = bd->data();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            double d = std::hypot(x - 99.5, y - 99.5) / 100;
            if (d >= 1)
                continue;
            auto a = std::uint32_t(std::min(1.0, (1 - d) * 3) * 255);
            std::uint32_t r = std::uint32_t(x * 255 / 199), g = std::uint32_t(y * 255 / 199),
                          b = std::uint32_t(seed * 23 % 256);
            p[y * bd->stride() + x] =
                (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    bd->changed();
    return bd;
}

struct Scene {
    std::shared_ptr<Stage> stage = make<Stage>(900, 600);
    std::vector<std::shared_ptr<Bitmap>> portraits;

    explicit Scene(int glowing) {
        auto bg = make<Bitmap>(background());
        bg->setPosition(-150, -150);
        stage->addChild(bg);
        for (int i = 0; i < 40; ++i) {
            auto b = make<Bitmap>(portrait(i));
            b->setPosition(20 + (i % 8) * 105, 10 + (i / 8) * 110);
            if (i % 4 == 1)
                b->setAlpha(0.7);
            if (i % 4 == 3 && glowing > 0) {
                b->setFilters({std::make_shared<GlowFilter>(0xffcc00, 1, 10, 10, 2, 2)});
                --glowing;
            }
            stage->addChild(b);
            portraits.push_back(b);
        }
        for (int i = 0; i < 4; ++i) {
            auto panel = make<Shape>();
            GradientFill f;
            f.colors = {0x203050, 0x506080};
            f.alphas = {0.8, 0.6};
            f.ratios = {0, 255};
            f.matrix = GradientFill::box(180, 60);
            panel->graphics().lineStyle(2, 0xffffff);
            panel->graphics().beginGradientFill(f);
            panel->graphics().drawRoundRect(0, 0, 180, 60, 12);
            panel->setPosition(40 + i * 210, 520);
            stage->addChild(panel);
        }
        auto badge = make<Shape>();
        badge->graphics().beginFill(0xcc2222);
        badge->graphics().drawCircle(0, 0, 24);
        badge->setPosition(860, 30);
        stage->addChild(badge);
        stage->renderFrame();
    }
};

void BM_NothingChanged(benchmark::State& state) {
    Scene s(0);
    for (auto _ : state)
        s.stage->renderFrame();
}
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kMicrosecond);

void moveBackAndForth(benchmark::State& state, Scene& s, Bitmap& b, double step) {
    double x0 = b.x();
    bool there = false;
    for (auto _ : state) {
        b.setX(there ? x0 : x0 + step);
        there = !there;
        s.stage->renderFrame();
    }
}

void BM_OnePortraitMoves(benchmark::State& state) {
    Scene s(0);
    moveBackAndForth(state, s, *s.portraits[18], 3);
}
BENCHMARK(BM_OnePortraitMoves)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state) {
    Scene s(0);
    s.stage->setAlwaysRedrawAll(true);
    for (auto _ : state)
        s.stage->renderFrame();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_FullRedrawTenGlowing(benchmark::State& state) {
    Scene s(10);
    s.stage->setAlwaysRedrawAll(true);
    for (auto _ : state)
        s.stage->renderFrame();
}
BENCHMARK(BM_FullRedrawTenGlowing)->Unit(benchmark::kMillisecond);

// Worst case: every glow is computed again on every frame (each glowing portrait moves by a
// fraction of a pixel, so no cached image can be reused).
void BM_FullRedrawTenGlowingRecomputed(benchmark::State& state) {
    Scene s(10);
    s.stage->setAlwaysRedrawAll(true);
    bool odd = false;
    for (auto _ : state) {
        for (auto& p : s.portraits)
            if (!p->filters().empty())
                p->setX(std::floor(p->x()) + (odd ? 0.5 : 0));
        odd = !odd;
        s.stage->renderFrame();
    }
}
BENCHMARK(BM_FullRedrawTenGlowingRecomputed)->Unit(benchmark::kMillisecond);

void BM_PortraitMovesAmongGlowing(benchmark::State& state) {
    Scene s(10);
    moveBackAndForth(state, s, *s.portraits[18], 3); // 18 is not glowing; 15 and 19 next to it are
}
BENCHMARK(BM_PortraitMovesAmongGlowing)->Unit(benchmark::kMillisecond);

void BM_GlowingPortraitMoves(benchmark::State& state) {
    Scene s(10);
    moveBackAndForth(state, s, *s.portraits[19], 3);
}
BENCHMARK(BM_GlowingPortraitMoves)->Unit(benchmark::kMillisecond);
} // namespace
