// The frame cost of the fight panel while it plays: both cards with their portraits over the
// 900 x 600 stage, two damage numbers falling and the hit card's portrait shaking and flashing.
// Each iteration is one frame of the loop in virtual time (enter frame: the effects; render of
// what changed). The numbers and the shake start again when they end, as the next turn does.
// Run from a Release build: taskset -c 2 build/rel/bench/fight/fight_bench
#include "common/center/PopCenter.h"
#include "common/effect/MixEffect.h"
#include "common/effect/effects/FallEffect.h"
#include "common/effect/effects/FlashEffect.h"
#include "common/effect/effects/ShakeEffect.h"
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/driver/StageDriver.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/fight/view/hurt/HurtUI.h"

#include "bench/support/BenchPictures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace engine;

namespace {
using benchpictures::portrait;

std::shared_ptr<mygame::UserVo> fighter(const char* id, const char* name, const char* type) {
    auto u = std::make_shared<mygame::UserVo>();
    u->user_id = id;
    u->name = name;
    u->type = type;
    u->level = 3;
    u->rank = 2;
    u->setHp(148);
    return u;
}

struct FightScene {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Stage> stage = make<Stage>(900, 600);
    std::shared_ptr<Sprite> panels = make<Sprite>();
    std::shared_ptr<mygame::FightView> view;
    std::vector<std::shared_ptr<mygame::HurtUI>> numbers;
    int frame = 0;

    FightScene() {
        std::ifstream in(FIGHT_BENCH_SKIN, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        skin::ClassSpace::application().add(skin::SkinLibrary::parse(bytes.str(), "baseui.skin"));
        stage->addChild(panels);
        mkit::StageDriver::startup(stage);
        common::PopCenter::getInstance()->startup(panels);
        auto fight = std::make_shared<mygame::FightVo>();
        fight->userA = fighter("1", "晨星", "1");
        fight->userB = fighter("2", "蝙蝠", "2");
        view = make<mygame::FightView>(fight);
        common::PopCenter::POP(view);
        auto& ui = *view->ui;
        ui.card_a->importUser(*fight->userA);
        ui.card_b->importUser(*fight->userB);
        ui.card_a->container_img->loadImg(make<Bitmap>(portrait(1, 160, 71)));
        ui.card_b->container_img->loadImg(make<Bitmap>(portrait(2, 160, 71)));
        view->setPosition(450, 300);
        advance(400); // the fade-in
    }
    ~FightScene() {
        common::PopCenter::getInstance()->closeAll(true);
        common::PopCenter::getInstance()->destory();
        mkit::StageDriver::getInstance()->destory();
    }
    void advance(double ms) { loop.advance(ms); }
    // One turn's look: the hit card shakes and flashes, two numbers fly off it.
    void turn() {
        for (auto& n : numbers)
            n->dispose();
        numbers.clear();
        auto& ui = *view->ui;
        auto card = ui.card_b;
        std::make_shared<common::MixEffect>(std::make_shared<common::ShakeEffect>(20, 0, 0.9),
                                            std::make_shared<common::FlashEffect>(800, 0xFF0000))
            ->startEffect(card->container_img);
        double x = card->x() + card->width() / 2;
        int i = 0;
        for (const char* symbol : {mygame::HurtUI::RED, mygame::HurtUI::BLUE}) {
            auto n = mygame::HurtUI::create(symbol, i == 0 ? "暴击 -64" : "会心 -15");
            n->setPosition(x - i * 20, card->y());
            ui.addChild(n);
            std::make_shared<common::FallEffect>(3000, i == 0 ? 3 : 2.4, -6 - i, 0.5)
                ->startEffect(n);
            numbers.push_back(n);
            ++i;
        }
    }
};

void BM_FightPlaybackFrame(benchmark::State& state) {
    FightScene s;
    const double frameMs = 1000.0 / s.loop.frameRate();
    s.turn();
    int frames = 0;
    for (auto _ : state) {
        // One turn a second: the shake and the flash are over within it, the numbers fly on.
        if (++frames % 30 == 0)
            s.turn();
        s.advance(frameMs);
    }
}
BENCHMARK(BM_FightPlaybackFrame)->Unit(benchmark::kMillisecond);

} // namespace
