// The ground's frame: a 900 x 600 stage over a 1200 x 900 site picture with 30 characters
// (portraits of 200 x 200 with soft alpha edges, shared pixels as the portrait cache gives them)
// and one of them walking: every second it slides to a new point, so its picture glides every
// frame, and the depth sort runs each frame. One iteration is one frame of the headless engine:
// timers, enter-frame, tweens, the sort, the render of what changed.
// Run from a Release build: taskset -c 2 build/rel/bench/ground/ground_bench
#include "engine/display/Bitmap.h"
#include "engine/platform/headless/Headless.h"
#include "mkit/display/BitFactory.h"
#include "mygame/model/map/vo/MapVo.h"
#include "mygame/model/user/vo/UserVo.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"

#include "bench/support/BenchPictures.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
using benchpictures::background;
using benchpictures::portrait;

void GroundWithThirtyCharactersOneWalking(benchmark::State& state) {
    engine::headless::Headless engine(900, 600);
    for (int i = 0; i < 6; ++i)
        mkit::BitFactory::mappingBitmapData("bench:portrait" + std::to_string(i), portrait(i));
    auto ground = engine::make<mygame::GroundView>();
    auto map = std::make_shared<mygame::MapVo>();
    map->setSite("0,0");
    ground->importMap(map);
    ground->bgContainer->addChild(engine::make<engine::Bitmap>(background()));
    ground->bg->setVisible(false); // the loaded site picture stands in its place
    ground->setPosition(-150, -150);
    engine.stage()->addChild(ground);
    std::vector<std::shared_ptr<mygame::CharacterView>> chars;
    for (int i = 0; i < 30; ++i) {
        auto u = std::make_shared<mygame::UserVo>();
        u->user_id = std::to_string(i + 1);
        u->img = "bench:portrait" + std::to_string(i % 6);
        auto v = engine::make<mygame::CharacterView>(u);
        v->setPosition(40 + (i % 6) * 180, 40 + (i / 6) * 160);
        ground->charContainer->addChild(v);
        chars.push_back(v);
    }
    ground->sortDepth();
    engine.frames(2);
    auto& walker = chars[7];
    int frame = 0, step = 0;
    for (auto _ : state) {
        if (frame++ % 30 == 0) {
            ++step;
            walker->slideTo(200 + (step % 5) * 130, 150 + (step % 3) * 180);
        }
        ground->sortDepth();
        engine.frames(1);
    }
    state.counters["characters"] = static_cast<double>(ground->charContainer->numChildren());
}

} // namespace

BENCHMARK(GroundWithThirtyCharactersOneWalking)->Unit(benchmark::kMillisecond)->MinTime(3);
