// How each hit of a fight looks and sounds, frame by frame: the shake and the red flash of the
// hit portrait, the two damage numbers (their texts, where they start, how they fly and fall, when
// they go), the one sound of the turn, and the winner's experience fading in at the end.
#include "engine/display/Filters.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/fight/view/hurt/HurtUI.h"
#include "tests/mygame/vc/PopupWorld.h"
#include "tests/support/PixelCheck.h"

#include <cmath>

using namespace screentest;
using mygame::FightCardUI;
using mygame::FightDataEvent;
using mygame::FightView;
using mygame::HurtUI;

namespace {

constexpr double kFrameMs = 1000.0 / 30;

// What the playback put on the screen, sampled at the end of every frame (after the effects and
// tweens of that frame, before it is drawn).
struct Recording {
    struct Number {
        std::weak_ptr<HurtUI> ui;
        std::string text;
        double at = 0;                   // when it appeared (ms of the loop)
        engine::Point start;             // where it appeared, in the fight window
        double startWidth = 0;           // its width then
        bool onTop = false;              // the window's topmost child when it appeared
        double goneAt = -1;              // the first frame that no longer showed it
        std::vector<engine::Point> path; // its place after each frame while shown
    };
    struct Hit {
        double at = 0;
        engine::ColorTransform flash[2]; // the portraits' colours the moment the numbers appear
    };
    struct Frame {
        double at = 0;
        double shake[2] = {0, 0};      // each portrait's offset from where it stood
        double tint[2] = {0, 0};       // how much of a flash colour covers each portrait
        double expAlpha[2] = {-1, -1}; // each card's experience text, -1 while hidden
    };
    std::vector<Number> numbers;
    std::vector<Hit> hits;
    std::vector<Frame> frames;
};

struct FightHits : ScreenWorld {
    std::shared_ptr<FightView> view;
    std::shared_ptr<FightCardUI> cards[2];
    double baseX[2] = {0, 0};
    Recording rec;
    std::uint64_t sampler = 0;
    engine::EventDispatcher::Listener onAdded{[this](engine::Event& e) { numberAdded(e); }};

    void TearDown() override {
        stopRecording();
        ScreenWorld::TearDown();
    }
    void stopRecording() {
        if (sampler)
            h.loop().removeFrameHandler(sampler);
        sampler = 0;
        if (view && view->ui)
            view->ui->removeEventListener(engine::Event::ADDED, onAdded);
    }

    // A fight of the given turns between the player (userA) and a monster (userB), both with the
    // given spell attack and the server's portrait, shown the way a fight result is; recording
    // starts before the first turn, once both portraits are in.
    void play(json turns, int ap, bool heroWins) {
        stopRecording();
        if (view)
            common::PopCenter::getInstance()->closeAll(true);
        rec = {};
        played.clear();
        auto me = users->me();
        std::string img = srv.prefix() + "players/hero01.png";
        json hero =
            gametest::userRecord(me->user_id, me->name, {{"hp", 500}, {"ap", ap}, {"img", img}});
        json foe = gametest::userRecord("990", "稻草人",
                                        {{"type", "2"}, {"hp", 400}, {"ap", ap}, {"img", img}});
        json reply = {{"s", 1},
                      {"userA", hero},
                      {"userB", foe},
                      {"record", turns},
                      {"exp", 37},
                      {"levelUp", 0},
                      {"winner", heroWins ? me->user_id : std::string("990")}};
        auto result = std::make_shared<mygame::FightVo>();
        result->importData(reply);
        fights->fightVoCache = result;
        FightDataEvent done(FightDataEvent::FIGHT_COMPLETE, result);
        game->context()->eventDispatcher()->dispatchEvent(done);
        h.frames(1);
        auto shown = popped<FightView>();
        ASSERT_FALSE(shown.empty());
        view = shown.back();
        cards[0] = view->ui->card_a;
        cards[1] = view->ui->card_b;
        for (auto& c : cards) {
            auto box = c->container_img;
            ASSERT_TRUE(h.loop().waitUntil([&] {
                auto img = std::dynamic_pointer_cast<mkit::NetImg>(box->img());
                return img && img->loaded();
            })) << "portrait not loaded";
        }
        for (int i = 0; i < 2; ++i)
            baseX[i] = cards[i]->container_img->x();
        view->ui->addEventListener(engine::Event::ADDED, onAdded);
        sampler = h.loop().addFrameHandler(
            50, [this] { sample(); }, "fight sampler");
    }

    void numberAdded(engine::Event& e) {
        auto* raw = dynamic_cast<HurtUI*>(e.target());
        if (!raw || raw->parent() != view->ui.get())
            return;
        auto& ui = *view->ui;
        std::shared_ptr<HurtUI> n;
        for (int i = 0; i < ui.numChildren(); ++i)
            if (ui.getChildAt(i).get() == raw)
                n = std::static_pointer_cast<HurtUI>(ui.getChildAt(i));
        Recording::Number r;
        r.ui = n;
        r.text = n->text_hp ? n->text_hp->text() : "";
        r.at = h.loop().now();
        r.start = {n->x(), n->y()};
        r.startWidth = n->width();
        r.onTop = ui.getChildIndex(raw) == ui.numChildren() - 1;
        rec.numbers.push_back(r);
        if (rec.numbers.size() % 2 == 1) // the red number of a turn
            rec.hits.push_back({r.at,
                                {cards[0]->container_img->colorTransform(),
                                 cards[1]->container_img->colorTransform()}});
    }

    // The colour at the middle of a card's portrait where it stands now, without the flying
    // numbers, which may pass over it on their random paths.
    std::uint32_t portraitPixel(int card) {
        std::vector<std::shared_ptr<HurtUI>> hidden;
        for (auto& n : rec.numbers)
            if (auto live = n.ui.lock(); live && live->visible()) {
                live->setVisible(false);
                hidden.push_back(live);
            }
        auto at = engine::headless::Harness::centreOf(*cards[card]->container_img);
        std::uint32_t px = h.pixel(int(at.x), int(at.y));
        for (auto& n : hidden)
            n->setVisible(true);
        return px;
    }

    void sample() {
        Recording::Frame f;
        f.at = h.loop().now();
        for (int i = 0; i < 2; ++i) {
            const auto& box = *cards[i]->container_img;
            f.shake[i] = box.x() - baseX[i];
            f.tint[i] = 1 - box.colorTransform().redMultiplier;
            const auto& exp = *cards[i]->text_exp;
            f.expAlpha[i] = exp.visible() ? exp.alpha() : -1;
        }
        rec.frames.push_back(f);
        for (auto& n : rec.numbers) {
            if (n.goneAt >= 0)
                continue;
            auto live = n.ui.lock();
            if (!live || live->parent() != view->ui.get())
                n.goneAt = f.at;
            else
                n.path.push_back({live->x(), live->y()});
        }
    }

    // The frames that ended within [from, to) ms of a moment.
    std::vector<Recording::Frame> framesBetween(double moment, double from, double to) const {
        std::vector<Recording::Frame> out;
        for (const auto& f : rec.frames)
            if (f.at - moment >= from && f.at - moment < to)
                out.push_back(f);
        return out;
    }
};

json turn(const std::string& hurt, int ad, int ap, int type) {
    return {{"hurtUser", hurt}, {"damageAd", ad}, {"damageAp", ap}, {"type", type}};
}

// The x offsets of a shake, frame by frame until it is back and done.
const std::vector<double> kDefaultShake = {8, -6, 5, -4, 3, -2, 2, -1, 1, -1, 0};
const std::vector<double> kHardShake = {18, -16, 14, -13, 11, -10, 9, -8, 7, -6,
                                        6,  -5,  5,  -4,  4,  -3,  3, -3, 2, -2,
                                        2,  -1,  1,  -1,  1,  -1,  1, -1, 0};

} // namespace

TEST_F(FightHits, EveryHitTypeShakesFlashesAndNamesItsNumbersAndItsOneSound) {
    logIn("hero");
    const std::string heroId = users->me()->user_id;
    struct Case {
        const char* name;
        int type, ad, ap, attackerAp;
        bool heroHit;
        const char* red;
        const char* blue;
        const char* sound;
        const std::vector<double>* shake;
        double flashMs;
    } cases[] = {
        // The spell damage is critical from 1.8 times the attacker's spell attack on.
        {"normal hit", 1, 30, 12, 10, false, "-30", "-12", "sound_hit", &kDefaultShake, 400},
        {"normal hit, critical spell", 1, 30, 12, 6, true, "-30", "会心 -12", "sound_hit3",
         &kDefaultShake, 400},
        {"spell exactly 1.8 times", 1, 30, 18, 10, false, "-30", "会心 -18", "sound_hit3",
         &kDefaultShake, 400},
        {"spell just below 1.8 times", 1, 30, 17, 10, true, "-30", "-17", "sound_hit",
         &kDefaultShake, 400},
        {"critical hit", 2, 30, 12, 10, false, "暴击 -30", "-12", "sound_hit2", &kHardShake, 800},
        {"critical hit, critical spell", 2, 30, 12, 6, true, "暴击 -30", "会心 -12", "sound_hit3",
         &kHardShake, 800},
        {"type 3", 3, 25, 4, 10, false, "暴击 -25", "-4", "sound_hit2", &kDefaultShake, 400},
        {"type 3, critical spell", 3, 25, 20, 10, true, "暴击 -25", "会心 -20", "sound_hit3",
         &kDefaultShake, 400},
        {"an unknown type", 7, 9, 0, 10, false, "暴击 -9", "-0", "sound_hit2", &kDefaultShake, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int hit = c.heroHit ? 0 : 1, other = 1 - hit;
        // The turn looked at, then a light one back a second later, before the fight ends (the
        // beaten card turns grey).
        play(json::array({turn(c.heroHit ? heroId : "990", c.ad, c.ap, c.type),
                          turn(c.heroHit ? "990" : heroId, 1, 0, 1)}),
             c.attackerAp, c.heroHit);
        if (HasFatalFailure())
            return;
        h.advance(500); // the panel's fade-in
        std::uint32_t before = portraitPixel(hit);

        // The turn, one second after the panel opened; right after it the portrait is red.
        ASSERT_TRUE(h.advanceUntil([&] { return !rec.numbers.empty(); }, 600));
        EXPECT_EQ(played, (std::map<std::string, int>{{c.sound, 1}}));
        std::uint32_t flashed = portraitPixel(hit);
        EXPECT_GT(int((flashed >> 16) & 0xff), 200) << testpx::hex(flashed);
        EXPECT_LT(int((flashed >> 8) & 0xff), 60) << testpx::hex(flashed);
        EXPECT_LT(int(flashed & 0xff), 60) << testpx::hex(flashed);
        // Its own colours again once the flash is over (read where the portrait stands: the
        // frames may fall a little earlier or later against the turn, so the last pixel of a
        // hard shake may or may not be left).
        h.advance(c.flashMs + 2 * kFrameMs);
        std::uint32_t restored = portraitPixel(hit);
        EXPECT_TRUE(testpx::near(restored, before, 8))
            << testpx::hex(restored) << " where it was " << testpx::hex(before);
        h.advance(3500);

        // One red and one blue number.
        ASSERT_EQ(rec.numbers.size(), 4u);
        EXPECT_EQ(rec.numbers[0].text, c.red);
        EXPECT_EQ(rec.numbers[1].text, c.blue);

        // The flash: the hit portrait all red at once, then back to its colours in its time.
        ASSERT_EQ(rec.hits.size(), 2u);
        const double t = rec.hits[0].at;
        EXPECT_EQ(rec.hits[0].flash[hit], engine::ColorTransform::tint(0xFF0000, 1));
        EXPECT_TRUE(rec.hits[0].flash[other].isIdentity());
        for (const auto& f : framesBetween(t, 0, c.flashMs - 20))
            EXPECT_GT(f.tint[hit], 0) << "at " << f.at - t;
        auto after = framesBetween(t, c.flashMs, 3000);
        ASSERT_FALSE(after.empty());
        for (const auto& f : after)
            EXPECT_EQ(f.tint[hit], 0) << "at " << f.at - t;

        // The shake: only the hit portrait, these offsets frame after frame, then back in place.
        auto shaking = framesBetween(t, 0, 3000);
        ASSERT_GT(shaking.size(), c.shake->size() + 5);
        for (std::size_t i = 0; i < shaking.size(); ++i) {
            double want = i < c.shake->size() ? (*c.shake)[i] : 0;
            EXPECT_EQ(shaking[i].shake[hit], want) << "frame " << i;
            if (shaking[i].at - t < 1000) {
                EXPECT_EQ(shaking[i].shake[other], 0) << "frame " << i;
            }
        }
    }
}

TEST_F(FightHits, DamageNumbersStartAtTheHitCardFlyAndFallFreelyForThreeSeconds) {
    logIn("hero");
    const std::string heroId = users->me()->user_id;
    // Twenty turns, each side hit in turn; the hero lands the last one.
    const int turns = 20;
    json record = json::array();
    for (int i = 0; i < turns; ++i)
        record.push_back(turn(i % 2 == 0 ? heroId : "990", 3 + i, 1 + i % 5, 1));
    play(record, 5, true);
    ASSERT_FALSE(HasFatalFailure());
    h.advance(turns * 1000 + 3500);
    ASSERT_EQ(rec.numbers.size(), std::size_t(2 * turns));

    std::vector<double> speeds, rises[2];
    for (int i = 0; i < turns; ++i) {
        SCOPED_TRACE("turn " + std::to_string(i));
        const auto& card = *cards[i % 2 == 0 ? 0 : 1];
        const auto& red = rec.numbers[2 * i];
        const auto& blue = rec.numbers[2 * i + 1];
        // Where they appear: the red one at the middle of the hit card's top, the blue one half
        // the red one's width to its left; each on top of everything in the window.
        EXPECT_NEAR(red.at - rec.numbers[0].at, 1000.0 * i, kFrameMs);
        EXPECT_EQ(blue.at, red.at);
        EXPECT_DOUBLE_EQ(red.start.x, card.x() + card.width() / 2);
        EXPECT_DOUBLE_EQ(red.start.y, card.y());
        EXPECT_DOUBLE_EQ(blue.start.x, card.x() + card.width() / 2 - red.startWidth / 2);
        EXPECT_DOUBLE_EQ(blue.start.y, card.y());
        EXPECT_TRUE(red.onTop);
        EXPECT_TRUE(blue.onTop);

        // How they move: every frame the same sideways step, a vertical step that grows by the
        // gravity 0.5, nothing holding them inside the stage; gone three seconds later.
        double speed[2];
        for (int k = 0; k < 2; ++k) {
            const auto& n = k == 0 ? red : blue;
            ASSERT_GE(n.path.size(), 80u);
            double xs = n.path[0].x - n.start.x, ys = n.path[0].y - n.start.y;
            speed[k] = xs;
            rises[k].push_back(ys);
            EXPECT_LE(ys, 0);
            EXPECT_GT(ys, -12);
            for (std::size_t f = 0; f < n.path.size(); ++f) {
                double steps = double(f + 1);
                ASSERT_NEAR(n.path[f].x, n.start.x + steps * xs, 1e-6) << "frame " << f;
                ASSERT_NEAR(n.path[f].y, n.start.y + steps * ys + 0.5 * steps * (steps - 1) / 2,
                            1e-6)
                    << "frame " << f;
            }
            EXPECT_GE(n.goneAt - n.at, 3000);
            EXPECT_LT(n.goneAt - n.at, 3000 + kFrameMs + 1e-6);
        }
        EXPECT_LT(std::abs(speed[0]), 8);
        EXPECT_NEAR(speed[1], 0.8 * speed[0], 1e-9);
        speeds.push_back(speed[0]);
    }
    // Left and right both happen, up to nearly 8 pixels a frame, rises up to nearly 12, the two
    // numbers of a turn rising apart.
    auto [slow, fast] = std::minmax_element(speeds.begin(), speeds.end());
    EXPECT_LT(*slow, 0);
    EXPECT_GT(*fast, 0);
    EXPECT_GT(std::max(-*slow, *fast), 4);
    EXPECT_LT(*std::min_element(rises[0].begin(), rises[0].end()), -6);
    EXPECT_LT(*std::min_element(rises[1].begin(), rises[1].end()), -6);
    EXPECT_NE(rises[0], rises[1]);

    // The end: the last turn's attacker (the hero, card a) shows the experience, fading in over
    // 0.9 s from nothing; the hit card's stays hidden.
    const double end = rec.numbers.back().at;
    EXPECT_EQ(cards[0]->text_exp->text(), "EXP+37");
    double last = 0;
    auto fading = framesBetween(end, 0, 900 - 20);
    ASSERT_GT(fading.size(), 20u);
    EXPECT_LT(fading.front().expAlpha[0], 0.2);
    for (const auto& f : fading) {
        EXPECT_GE(f.expAlpha[0], last) << "at " << f.at - end;
        EXPECT_LT(f.expAlpha[0], 1) << "at " << f.at - end;
        last = f.expAlpha[0];
    }
    for (const auto& f : framesBetween(end, 900, 3000))
        EXPECT_EQ(f.expAlpha[0], 1) << "at " << f.at - end;
    for (const auto& f : framesBetween(end, -1000, 3000))
        EXPECT_EQ(f.expAlpha[1], -1) << "at " << f.at - end;
}
