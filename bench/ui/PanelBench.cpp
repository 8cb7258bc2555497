// Frame costs of the pop-up and tip layers over the 900 x 600 portrait scene (a 1200 x 900
// background and 40 portraits of 200 x 200 with soft alpha edges), and the cost of a network image
// of a picture already loaded. Each iteration is one frame of the loop in virtual time: enter
// frame, tweens, render. Run from a Release build: build/rel/bench/ui/ui_bench
#include "common/center/PopCenter.h"
#include "common/view/tip/TextTip.h"
#include "common/view/tip/TipDriver.h"
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/display/BitFactory.h"
#include "mkit/display/NetBitImg.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mygame/ui/panel/YesView.h"

#include "bench/support/BenchPictures.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace engine;

namespace {
using benchpictures::background;
using benchpictures::portrait;

// The message panel's and the text tip's symbols, drawn as the game's skin draws them.
constexpr const char* kSkin = R"(<skin name="benchui">
  <clip name="skin.bench.Bg">
    <frame><rect x="0" y="0" width="80" height="26" radius="4" fill="#3366cc"/></frame>
    <frame><rect x="0" y="0" width="80" height="26" radius="4" fill="#4477dd"/></frame>
    <frame><rect x="0" y="0" width="80" height="26" radius="4" fill="#224499"/></frame>
    <frame><rect x="0" y="0" width="80" height="26" radius="4" fill="#ffcc00"/></frame>
    <frame><rect x="0" y="0" width="80" height="26" radius="4" fill="#888888"/></frame>
  </clip>
  <clip name="skin.bench.Button"><frame>
    <instance symbol="skin.bench.Bg" name="mc_bg"/>
    <text name="text_text" x="4" y="4" width="72" height="18" size="12" color="#ffffff" align="center">OK</text>
  </frame></clip>
  <clip name="skin.TipBackground" grid="10,10,20,20"><frame>
    <rect x="0" y="0" width="40" height="40" radius="7" fill="#10263d" fillAlpha="0.92"/>
    <rect x="2" y="2" width="36" height="36" radius="5" fill="#1d3c5c" fillAlpha="0.95"/>
  </frame></clip>
  <clip name="skin.TextTipUI"><frame>
    <text name="text_text" x="0" y="0" width="220" height="20" size="13" color="#ffffff" multiline="true" html="true">提示</text>
  </frame></clip>
  <clip name="skin.panel.Yes"><frame>
    <rect x="0" y="0" width="320" height="180" radius="8" fill="#f4f0e6" stroke="#665533" strokeWidth="2"/>
    <text name="text_title" x="12" y="10" width="296" height="22" size="14" bold="true">T</text>
    <text name="text_content" x="12" y="40" width="296" height="80" size="12" multiline="true" wordWrap="true">C</text>
    <instance symbol="skin.bench.Button" name="btn_yes" x="120" y="140"/>
  </frame></clip>
</skin>)";

// The scene with a panel layer and a tip layer above it, and the services started on it.
struct Scene {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Stage> stage = make<Stage>(900, 600);
    std::shared_ptr<Sprite> panels = make<Sprite>(), tips = make<Sprite>();

    Scene() {
        static bool skinned = false;
        if (!skinned) {
            skin::ClassSpace::application().add(skin::SkinLibrary::parse(kSkin, "bench.skin"));
            skinned = true;
        }
        auto bg = make<Bitmap>(background());
        bg->setPosition(-150, -150);
        stage->addChild(bg);
        for (int i = 0; i < 40; ++i) {
            auto b = make<Bitmap>(portrait(i));
            b->setPosition(20 + (i % 8) * 105, 10 + (i / 8) * 110);
            if (i % 4 == 1)
                b->setAlpha(0.7);
            stage->addChild(b);
        }
        stage->addChild(panels);
        tips->setMouseEnabled(false);
        tips->setMouseChildren(false);
        stage->addChild(tips);
        mkit::StageDriver::startup(stage);
        common::PopCenter::getInstance()->startup(panels);
        common::TipDriver::getInstance()->startup(tips);
        frame();
    }
    ~Scene() {
        common::PopCenter::getInstance()->closeAll(true);
        common::PopCenter::getInstance()->destory();
        common::TipDriver::getInstance()->destory();
        mkit::StageDriver::getInstance()->destory();
    }
    void frame() { loop.advance(1000.0 / loop.frameRate()); }
    std::shared_ptr<mygame::YesView> pop() {
        auto view = make<mygame::YesView>("提示", "数据读取中...", false);
        common::PopCenter::POP(view);
        return view;
    }
};

// Frames of the 0.3 s fade-in; a new panel replaces the shown one outside the timing.
void BM_YesViewFadingIn(benchmark::State& state) {
    Scene s;
    auto view = s.pop();
    for (auto _ : state) {
        if (view->alpha() >= 1) {
            state.PauseTiming();
            common::PopCenter::getInstance()->closeAll(true);
            s.frame();
            view = s.pop();
            state.ResumeTiming();
        }
        s.frame();
    }
}
BENCHMARK(BM_YesViewFadingIn)->Unit(benchmark::kMillisecond);

// Frames once the panel stands still.
void BM_YesViewStanding(benchmark::State& state) {
    Scene s;
    s.pop();
    for (int i = 0; i < 12; ++i)
        s.frame();
    for (auto _ : state)
        s.frame();
}
BENCHMARK(BM_YesViewStanding)->Unit(benchmark::kMicrosecond);

// The shared text tip, following the pointer as it sweeps the scene.
void BM_TipFollowingTheMouse(benchmark::State& state) {
    Scene s;
    auto target = make<Sprite>();
    target->graphics().beginFill(0, 0);
    target->graphics().drawRect(0, 0, 900, 600);
    s.stage->addChildAt(target, s.stage->numChildren() - 2);
    common::TipDriver::getInstance()->regist(target, mkit::SPP::get<common::TextTip>(),
                                             std::string("攻击力 <b>+12</b>"));
    s.stage->injectMouseMove(100, 100);
    s.frame();
    double t = 0;
    for (auto _ : state) {
        t += 1;
        s.stage->injectMouseMove(450 + 400 * std::sin(t / 40), 300 + 250 * std::cos(t / 53));
        s.frame();
    }
}
BENCHMARK(BM_TipFollowingTheMouse)->Unit(benchmark::kMillisecond);

// A second image of an address already loaded: the cached pixels, no fetch and no decode.
void BM_NetBitImgOfALoadedAddress(benchmark::State& state) {
    Loop loop{Loop::Time::Virtual};
    const std::string url = "http://127.0.0.1:1/pics/players/hero01.png";
    mkit::BitFactory::mappingBitmapData(url, portrait(1));
    for (auto _ : state) {
        auto img = make<mkit::NetBitImg>(url, 100, 100);
        benchmark::DoNotOptimize(img->loaded());
    }
}
BENCHMARK(BM_NetBitImgOfALoadedAddress)->Unit(benchmark::kMicrosecond);

} // namespace
