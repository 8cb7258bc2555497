// Frame costs of a typical screen: a 900x600 stage over a 1200x900 background picture, 40
// portraits of 200x200 with soft alpha edges, a few vector panels, and optionally 10 glowing
// portraits. Run from a Release build: build/rel/bench/render/render_bench
#include "engine/display/Bitmap.h"
#include "engine/display/Filters.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include "bench/support/BenchPictures.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace engine;

namespace {
using benchpictures::background;
using benchpictures::portrait;

// The constructor builds the whole screen and draws it once, so a benchmark that makes a Scene
// before its loop times later frames and not the setup. `glowing` caps how many portraits get a
// glow.
struct Scene {
    std::shared_ptr<Stage> stage = make<Stage>(900, 600);
    std::vector<std::shared_ptr<Bitmap>> portraits;

    explicit Scene(int glowing) {
        auto bg = make<Bitmap>(background());
        bg->setPosition(-150, -150);
        stage->addChild(bg);
        // Eight columns 105 apart and five rows 110 apart. The pictures are 200 wide, so
        // neighbours overlap and moving one also uncovers parts of others. Portrait 18 is in
        // column 2, row 2, at (230, 230).
        for (int i = 0; i < 40; ++i) {
            auto b = make<Bitmap>(portrait(i));
            b->setPosition(20 + (i % 8) * 105, 10 + (i / 8) * 110);
            if (i % 4 == 1)
                b->setAlpha(0.7);
            // Ten indexes qualify (3, 7, ... 39) and the countdown stops at `glowing`, so
            // Scene(10) lights all ten and Scene(0) none.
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
        // Draws the first full frame here, outside any timed loop.
        stage->renderFrame();
    }
};

void BM_NothingChanged(benchmark::State& state) {
    Scene s(0);
    for (auto _ : state)
        s.stage->renderFrame();
}
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kMicrosecond);

// Switches between x0 and x0 + step, so the portrait never drifts however many iterations run.
// With portrait 18 and step 3 it goes 233, 230, 233, and each frame has a real change to draw.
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
    // Without this the stage has nothing changed to draw after the first frame, and the loop would
    // measure the same as BM_NothingChanged.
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
        // The floor drops the half pixel of the frame before, so the position alternates instead
        // of growing: portrait 3 goes 335, 335.5, 335. The filter test leaves the other thirty
        // portraits where they are.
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
    // 19 % 4 is 3, so this portrait has a glow and the glow moves along with it.
    moveBackAndForth(state, s, *s.portraits[19], 3);
}
BENCHMARK(BM_GlowingPortraitMoves)->Unit(benchmark::kMillisecond);
} // namespace
