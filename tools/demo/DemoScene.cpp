/*
 * Builds the interactive scene as a stack of sprites and shares one portrait between tweens and
 * the pointer. initialize() adds the layers back to front; arriving on the stage then starts the
 * toolkit's services on the panel and tip layers and hooks the pointer events that dragging needs.
 * A press records a portrait in dragged_, stage moves reposition it, and a release clears it.
 * Arranging, scattering and releasing the glider end in restartGlide(), which sets new limits and
 * starts a leg; a finished leg starts the opposite one while gliding_ holds.
 */
#include "DemoScene.h"

#include "DemoArt.h"

#include "common/center/PopCenter.h"
#include "common/view/tip/TipDriver.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Filters.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"
#include "engine/platform/Platform.h"
#include "engine/tween/Tween.h"
#include "mkit/driver/StageDriver.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace demo {

using engine::Event;
using engine::MouseEvent;
using engine::Sprite;

namespace {
constexpr double kGlideSpan = 160; // pixels to each side
constexpr double kGlideMs = 2200;  // one leg
constexpr double kPortraitAlpha = 0.82;
} // namespace

// sound_ is declared before assets_, so it is initialised first and still reads the full path; the
// other way round it would get a string already moved from.
DemoScene::DemoScene(std::string assetsDir)
    : glow_(std::make_shared<engine::GlowFilter>(0xfff27a, 1, 16, 16, 3, 2)), sound_(assetsDir),
      assets_(std::move(assetsDir)) {
    setName("demo");
}

void DemoScene::initialize() {
    auto background = engine::make<engine::Bitmap>(landscape(kWidth, kHeight));
    background->setName("background");
    addChild(background);

    layer_ = engine::make<Sprite>();
    layer_->setName("portraits");
    addChild(layer_);
    for (int i = 0; i < kPortraits; ++i)
        portraits_.push_back(makePortrait(i));
    arrange();
    // The glider passes over its neighbours.
    layer_->setChildIndex(glider(), layer_->numChildren() - 1);

    buildEntry();
    buildControlBar();

    panels_ = engine::make<Sprite>();
    panels_->setName("panels");
    addChild(panels_);
    tips_ = engine::make<Sprite>();
    tips_->setName("tips");
    tips_->setMouseEnabled(false);
    tips_->setMouseChildren(false);
    addChild(tips_);
    if (!assets_.empty())
        DemoPanel::useButtonSound(assets_);

    addEventListener(Event::ADDED_TO_STAGE,
                     engine::bind(self<DemoScene>(), &DemoScene::onAddedToStage));
    addEventListener(Event::REMOVED_FROM_STAGE,
                     engine::bind(self<DemoScene>(), &DemoScene::onRemovedFromStage));
    restartGlide();
}

std::shared_ptr<Sprite> DemoScene::makePortrait(int index) {
    auto p = engine::make<Sprite>();
    p->setName("portrait_" + std::to_string(index));
    p->setMouseChildren(false);
    p->setButtonMode(true);

    auto picture = engine::make<engine::Bitmap>(
        portrait(kPortraitW, kPortraitH, static_cast<std::uint32_t>(index)));
    picture->setName("picture");
    p->addChild(picture);
    p->setAlpha(kPortraitAlpha);
    layer_->addChild(p);

    // Portraits own these listeners and the scene owns the portraits, so strong pointers captured
    // here would form cycles that keep both alive.
    std::weak_ptr<DemoScene> weakScene = self<DemoScene>();
    std::weak_ptr<Sprite> weakPortrait = p;
    p->addEventListener(MouseEvent::ROLL_OVER, [weakScene, weakPortrait](Event&) {
        auto scene = weakScene.lock();
        auto portrait = weakPortrait.lock();
        if (scene && portrait)
            scene->highlight(*portrait, true);
        engine::Platform::current().setSystemCursor(engine::SystemCursor::Hand);
    });
    p->addEventListener(MouseEvent::ROLL_OUT, [weakScene, weakPortrait](Event&) {
        auto scene = weakScene.lock();
        auto portrait = weakPortrait.lock();
        if (scene && portrait)
            scene->highlight(*portrait, false);
        engine::Platform::current().setSystemCursor(engine::SystemCursor::Arrow);
    });
    p->addEventListener(MouseEvent::MOUSE_DOWN, [weakScene, weakPortrait](Event& e) {
        auto scene = weakScene.lock();
        auto portrait = weakPortrait.lock();
        auto* me = e.as<MouseEvent>();
        if (!scene || !portrait || !me)
            return;
        scene->dragged_ = portrait;
        if (portrait == scene->glider())
            engine::Tween::kill(portrait.get(), "x");
        // The grip is kept as the distance from portrait to pointer: a press at stageX 130 on a
        // portrait at x 100 stores 30, so a move to 150 puts it at 120.
        scene->dragOffset_ = {me->stageX - portrait->x(), me->stageY - portrait->y()};
        // The portrait in hand goes on top of the others.
        scene->layer_->setChildIndex(portrait, scene->layer_->numChildren() - 1);
    });
    return p;
}

void DemoScene::highlight(Sprite& portrait, bool on) {
    if (on)
        portrait.setFilters({glow_});
    else
        portrait.setFilters({});
}

// Reads the filter list instead of a flag of its own, so any filter put on a portrait counts as
// highlighted.
bool DemoScene::highlighted(const Sprite& portrait) const {
    return !portrait.filters().empty();
}

void DemoScene::buildEntry() {
    // A dark plate behind the caption and the field keeps both readable over the sky.
    auto panel = engine::make<Sprite>();
    panel->setName("entry");
    panel->setPosition(10, 6);
    addChild(panel);

    auto caption = engine::make<engine::TextField>();
    caption->setName("label_entry");
    caption->setMouseEnabled(false);
    caption->setSelectable(false);
    engine::TextFormat captionFormat;
    captionFormat.size = 14;
    captionFormat.color = 0xf4f8fc;
    caption->setDefaultTextFormat(captionFormat);
    caption->setAutoSize(engine::TextFieldAutoSize::Left);
    caption->setText("输入 / Type here:");
    caption->setPosition(8, 6);
    panel->addChild(caption);

    entry_ = engine::make<engine::TextField>();
    entry_->setName("text_entry");
    entry_->setType(engine::TextFieldType::Input);
    entry_->setBorder(true);
    entry_->setBorderColor(0x9cc3e6);
    entry_->setBackground(true);
    entry_->setBackgroundColor(0xfdfdf8);
    engine::TextFormat entryFormat;
    entryFormat.size = 15;
    entryFormat.color = 0x10263d;
    entry_->setDefaultTextFormat(entryFormat);
    entry_->setMaxChars(200);
    // The width is measured only after the format, auto-size and text are set. With a caption 110
    // wide the field starts at 8 + 110 + 8 = 126, and the plate, drawn last because it depends on
    // this, is 126 + 320 + 6 = 452 wide.
    const double fieldX = caption->x() + caption->fieldWidth() + 8;
    entry_->setSize(kEntryWidth, 24);
    entry_->setPosition(fieldX, 4);
    panel->addChild(entry_);

    auto& g = panel->graphics();
    g.beginFill(0x10263d, 0.72);
    g.drawRoundRect(0, 0, fieldX + kEntryWidth + 6, 32, 12);
    g.endFill();
}

void DemoScene::buildControlBar() {
    struct ButtonDef {
        const char* name;
        Icon icon;
    };
    // The click handler picks its action by position in this table, so reordering rows means
    // changing the indices below, including the 0 that marks the play button. The first icon is
    // Pause because gliding_ starts true.
    const ButtonDef buttons[] = {{"btn_play", Icon::Pause},
                                 {"btn_scatter", Icon::Shuffle},
                                 {"btn_arrange", Icon::Grid},
                                 {"btn_music", Icon::Music},
                                 {"btn_panel", Icon::Panel}};
    constexpr int count = int(std::size(buttons));

    auto bar = engine::make<Sprite>();
    bar->setName("controls");
    auto& g = bar->graphics();
    g.beginFill(0x10263d, 0.72);
    g.drawRoundRect(0, 0, count * 48 + 16, kBarHeight - 12, 16);
    g.endFill();
    bar->setPosition((kWidth - (count * 48 + 16)) / 2.0, kHeight - kBarHeight + 4);
    addChild(bar);

    std::weak_ptr<DemoScene> weak = self<DemoScene>();
    for (int i = 0; i < count; ++i) {
        auto b = engine::make<ShapeButton>(buttons[i].icon);
        b->setName(buttons[i].name);
        b->setPosition(12 + i * 48, 4);
        bar->addChild(b);
        if (i == 0)
            playButton_ = b;
        b->addEventListener(MouseEvent::MOUSE_DOWN, [weak](Event&) {
            if (auto scene = weak.lock())
                scene->sound_.click();
        });
        b->addEventListener(MouseEvent::CLICK, [weak, i](Event&) {
            auto scene = weak.lock();
            if (!scene)
                return;
            if (i == 0)
                scene->setGliding(!scene->gliding());
            if (i == 1)
                scene->scatter();
            if (i == 2)
                scene->arrange();
            if (i == 3)
                scene->sound_.nextMusic();
            if (i == 4)
                scene->openPanel();
        });
    }
}

std::shared_ptr<DemoPanel> DemoScene::openPanel() {
    // panel_ only watches the panel, which can outlive its listing; one that is alive but no
    // longer listed is left alone and a new one is made.
    auto& listed = common::PopCenter::getInstance()->panels();
    if (auto open = panel_.lock();
        open && std::find(listed.begin(), listed.end(), open) != listed.end())
        return open; // shown and not leaving
    // PopCenter gets its layer in onAddedToStage(), so a panel is popped only once the scene is on
    // a stage.
    if (!stage())
        return nullptr;
    auto p = engine::make<DemoPanel>(pictureUrl_);
    panel_ = p;
    common::PopCenter::POP(p);
    return p;
}

void DemoScene::setGliding(bool on) {
    // Set first, because restartGlide() reads it before starting a leg. Resuming takes new limits
    // around the place where the glider stopped.
    gliding_ = on;
    if (on)
        restartGlide();
    else
        engine::Tween::kill(glider().get(), "x");
    // The button shows what a click would do.
    playButton_->setIcon(on ? Icon::Pause : Icon::Play);
}

void DemoScene::arrange() {
    constexpr int cols = 10;
    // (900 - 40 - 64) / 9 is about 88.4, so ten columns span from x = 20 to a right edge at 880.
    // Index 11 is row 1, column 1: x is about 108.4 and y = 40 + 112 + 18 = 170.
    const double gapX = (kWidth - 40.0 - kPortraitW) / (cols - 1);
    for (int i = 0; i < kPortraits; ++i) {
        int r = i / cols, c = i % cols;
        portraits_[i]->setPosition(20 + c * gapX, 40 + r * 112.0 + (c % 2) * 18);
    }
    restartGlide();
}

void DemoScene::scatter() {
    // The ranges keep whole portraits inside the scene and clear of the bar: x goes up to 826 and
    // y up to 454, so the lowest edge is at 534 while the bar's plate starts at 548.
    std::uniform_real_distribution<double> x(10, kWidth - kPortraitW - 10);
    std::uniform_real_distribution<double> y(10, kHeight - kBarHeight - kPortraitH - 10);
    for (auto& p : portraits_)
        p->setPosition(x(rng_), y(rng_));
    restartGlide();
}

void DemoScene::restartGlide() {
    auto g = glider();
    engine::Tween::kill(g.get(), "x");
    // Clipped to the scene: from x = 20 the limits are 0 and 180, not -140 and 180. A glider in
    // the hand gets limits but no leg; its release calls this again.
    glideLeft_ = std::max(0.0, g->x() - kGlideSpan);
    glideRight_ = std::min(double(kWidth - kPortraitW), g->x() + kGlideSpan);
    if (gliding_ && dragged_.lock() != g)
        glide(true);
}

void DemoScene::glide(bool rightwards) {
    auto g = glider();
    const double target = rightwards ? glideRight_ : glideLeft_;
    // Legs start where the glider stands, so the first one is shorter; the time keeps the speed.
    const double span = std::max(1.0, glideRight_ - glideLeft_);
    // From x = 20 with limits 0 and 180 the first leg takes 2200 * 160 / 180, about 1956 ms, and a
    // full one 2200. The floor of 1 in span keeps the division defined.
    const double ms = kGlideMs * std::abs(target - g->x()) / span;
    std::weak_ptr<DemoScene> weak = self<DemoScene>();
    engine::Tween::to(g, {{"x", target}}, ms,
                      {.ease = engine::Easing::sineInOut, .onComplete = [weak, rightwards] {
                           // Checked at the end of each leg, so a glide switched off meanwhile is
                           // not carried on and a scene already gone is not touched.
                           if (auto s = weak.lock(); s && s->gliding_)
                               s->glide(!rightwards);
                       }});
}

void DemoScene::onAddedToStage(Event&) {
    if (!musicStarted_) {
        musicStarted_ = true;
        sound_.nextMusic();
    }
    if (auto* s = stage()) {
        // The toolkit's services live on the stage the scene is on.
        mkit::StageDriver::startup(std::static_pointer_cast<engine::Stage>(s->shared_from_this()));
        common::PopCenter::getInstance()->startup(panels_);
        common::TipDriver::getInstance()->startup(tips_);
        s->addEventListener(MouseEvent::MOUSE_MOVE,
                            engine::bind(self<DemoScene>(), &DemoScene::onStageMouseMove));
        s->addEventListener(MouseEvent::MOUSE_UP,
                            engine::bind(self<DemoScene>(), &DemoScene::onStageMouseUp));
    }
}

void DemoScene::onRemovedFromStage(Event&) {
    if (auto* s = stage()) {
        // Passes a newly made binding, so it relies on two bindings of the same object and method
        // counting as one listener.
        s->removeEventListener(MouseEvent::MOUSE_MOVE,
                               engine::bind(self<DemoScene>(), &DemoScene::onStageMouseMove));
        s->removeEventListener(MouseEvent::MOUSE_UP,
                               engine::bind(self<DemoScene>(), &DemoScene::onStageMouseUp));
    }
    // With the stage listeners gone no release would arrive, so the drag ends here.
    dragged_.reset();
}

void DemoScene::onStageMouseMove(Event& e) {
    auto p = dragged_.lock();
    auto* me = e.as<MouseEvent>();
    if (!p || !me)
        return;
    // Up to half a portrait may leave the scene: x runs from -32 to 868 and y from -40 to 560,
    // which keeps its centre within the scene.
    const double x =
        std::clamp(me->stageX - dragOffset_.x, -kPortraitW / 2.0, kWidth - kPortraitW / 2.0);
    const double y =
        std::clamp(me->stageY - dragOffset_.y, -kPortraitH / 2.0, kHeight - kPortraitH / 2.0);
    p->setPosition(x, y);
}

void DemoScene::onStageMouseUp(Event&) {
    auto p = dragged_.lock();
    // Cleared before restartGlide(), which starts no leg while the glider counts as dragged.
    // Without a drag p is null and nothing happens.
    dragged_.reset();
    // The glider goes on gliding around where it was put down.
    if (p && p == glider())
        restartGlide();
}

} // namespace demo
