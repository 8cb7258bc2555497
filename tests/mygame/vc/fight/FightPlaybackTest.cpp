// The fight panel against the real server: a challenge is fought by the server, played back one
// turn a second, ended with the outcome and closed, which applies the outcome once.
#include "common/effect/effects/SaturationEffect.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/fight/view/hurt/HurtUI.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;
using mygame::FightDataEvent;
using mygame::FightView;

namespace {

// Fixture that counts FIGHT_MOVIE_COMPLETE for both tests. The count is what shows that a fight's
// outcome is handed on by closing the panel, and once.
struct FightPlayback : ScreenWorld {
    int movieComplete = 0;
    engine::EventDispatcher::Listener onMovie{[this](engine::Event&) { ++movieComplete; }};

    void SetUp() override {
        ScreenWorld::SetUp();
        // Attached once, before a test logs in. The first test logs in twice and still expects the
        // count to rise, so this dispatcher has to stay the same across log-ins.
        game->context()->eventDispatcher()->addEventListener(FightDataEvent::FIGHT_MOVIE_COMPLETE,
                                                             onMovie);
    }
    // The last popped fight panel, or null when there is none, so callers assert on it before they
    // read its fields.
    std::shared_ptr<FightView> fightView() {
        auto v = popped<FightView>();
        return v.empty() ? nullptr : v.back();
    }
    // Collects the damage numbers among the window's direct children in child order. The tests
    // rely on that order: index 0 is the red number of a turn, index 1 the blue one.
    std::vector<std::shared_ptr<mygame::HurtUI>> numbers(const FightView& view) {
        std::vector<std::shared_ptr<mygame::HurtUI>> out;
        for (int i = 0; i < view.ui->numChildren(); ++i)
            if (auto n = std::dynamic_pointer_cast<mygame::HurtUI>(view.ui->getChildAt(i)))
                out.push_back(n);
        return out;
    }
    // Takes any filter at all on a card as grey; it does not look at which filter it is.
    static bool grey(const engine::DisplayObject& card) { return !card.filters().empty(); }
};

} // namespace

TEST_F(FightPlayback, AWonAndALostFightPlayTurnByTurnToTheirOutcomeAppliedOnce) {
    // Both passes share one fixture, so the sounds and the count are reset, and the tag gives each
    // pass its own two accounts.
    for (bool heroStrong : {true, false}) {
        SCOPED_TRACE(heroStrong ? "won" : "lost");
        std::string tag = heroStrong ? "1" : "2";
        played.clear();
        movieComplete = 0;
        servertest::Client rivalClient(srv.port());
        std::string rivalId =
            rivalClient.signUp("rival" + tag, srv.prefix())["user"]["user_id"].get<std::string>();
        // The strong side strikes first and hard; the weak one has little life.
        logIn("hero" + tag);
        std::string heroId = users->me()->user_id;
        // These refer to the id strings above rather than copy them, which is fine as long as both
        // stay unchanged within the pass.
        const std::string& strong = heroStrong ? heroId : rivalId;
        const std::string& weak = heroStrong ? rivalId : heroId;
        srv.setUser(strong, "dex", 200);
        srv.setUser(strong, "ad", 40);
        srv.setUser(weak, "hp", 100);
        srv.setUser(weak, "def", 0);
        auto rival = users->getUserById(rivalId);
        ASSERT_TRUE(rival);
        // Read before the challenge, because the experience is compared again only after the panel
        // has closed.
        int expBefore = users->me()->exp;

        mygame::FightEvent challenge(mygame::FightEvent::START_FIGHT, rival);
        game->context()->eventDispatcher()->dispatchEvent(challenge);
        settle();
        auto view = fightView();
        // If no panel opened, the top message is printed with the failure, which usually tells why
        // the challenge did not start.
        ASSERT_TRUE(view) << topMessage();
        const auto& f = *view->fightVo;
        const std::size_t n = f.record.size();
        // With a single turn the first would also be the last, and the check that the button stays
        // hidden between turns would never run.
        ASSERT_GE(n, 2u);
        EXPECT_EQ(f.winner, heroStrong ? heroId : rivalId);
        auto& ui = *view->ui;
        EXPECT_EQ(ui.card_a->text_name->text(), f.userA->name);
        EXPECT_EQ(ui.card_b->text_name->text(), f.userB->name);
        EXPECT_EQ(ui.card_a->text_level->text(), "LV:" + std::to_string(f.userA->level));
        EXPECT_EQ(ui.card_a->text_rank->text(), "RANK:" + std::to_string(f.userA->rank));
        EXPECT_DOUBLE_EQ(ui.card_a->bar_hp->value(), 1);
        EXPECT_FALSE(ui.btn_close->visible());
        EXPECT_FALSE(ui.card_a->text_exp->visible());

        // The first turn one second after opening: the hit card's bar drops, two numbers fly.
        int hpMax[2] = {f.userA->hpMax, f.userB->hpMax};
        // Running hit points replayed from the record, for card a and card b. They may fall below
        // zero and are clamped only when compared: 100 less two hits of 60 is -20, which the bar
        // must show as 0.
        int hp[2] = {hpMax[0], hpMax[1]};
        // The two steps bracket the first turn: no number yet after 900 ms, both there after 1000.
        h.advance(900);
        EXPECT_TRUE(numbers(*view).empty());
        h.advance(100);
        const auto& t0 = f.record[0];
        bool aHit = t0.hurtUser == f.userA->user_id;
        auto hitCard = aHit ? ui.card_a : ui.card_b;
        int ad0 = t0.damageAd, ap0 = t0.damageAp;
        hp[aHit ? 0 : 1] -= ad0 + ap0;
        EXPECT_EQ(hitCard->bar_hp->text_info->text(),
                  std::to_string(std::max(hp[aHit ? 0 : 1], 0)) + "/" +
                      std::to_string(hpMax[aHit ? 0 : 1]));
        auto flying = numbers(*view);
        ASSERT_EQ(flying.size(), 2u);
        // Only type 1 is a plain hit; every other type carries the critical prefix, so 25 damage
        // of type 2 reads "暴击 -25".
        std::string red = (t0.type == 1 ? "-" : "暴击 -") + std::to_string(ad0);
        EXPECT_EQ(flying[0]->text_hp->text(), red);
        // Searched for rather than compared whole, since a critical spell puts a prefix before the
        // minus sign.
        EXPECT_NE(flying[1]->text_hp->text().find("-" + std::to_string(ap0)), std::string::npos);

        // The rest: one turn a second; the button only with the last.
        for (std::size_t i = 1; i < n; ++i) {
            // Checked before the clock moves, so it sees the state after turn i of n, counted from
            // one. With three turns it runs after the first and the second, and the last advance
            // then plays the third.
            EXPECT_FALSE(ui.btn_close->visible()) << "turn " << i;
            h.advance(1000);
            const auto& t = f.record[i];
            hp[t.hurtUser == f.userA->user_id ? 0 : 1] -= t.damageAd + t.damageAp;
        }
        EXPECT_TRUE(ui.btn_close->visible());
        // Which sound a turn makes depends on its hit, so only the sum is fixed: one per turn. A
        // sound that was not played counts as 0.
        EXPECT_EQ(played["sound_hit"] + played["sound_hit2"] + played["sound_hit3"], int(n));
        EXPECT_NEAR(ui.card_a->bar_hp->value(), std::max(hp[0], 0) / double(hpMax[0]), 1e-9);
        EXPECT_NEAR(ui.card_b->bar_hp->value(), std::max(hp[1], 0) / double(hpMax[1]), 1e-9);
        EXPECT_EQ(ui.text_msg->text(), heroStrong ? "挑战成功" : "挑战失败");
        // The winner is looked up by id, so the checks do not depend on which card the player got.
        bool aWon = f.winner == f.userA->user_id;
        auto winCard = aWon ? ui.card_a : ui.card_b;
        auto loseCard = aWon ? ui.card_b : ui.card_a;
        h.advance(1000);
        EXPECT_TRUE(grey(*loseCard));
        EXPECT_FALSE(grey(*winCard));
        EXPECT_TRUE(winCard->text_exp->visible());
        EXPECT_EQ(winCard->text_exp->text(), "EXP+" + std::to_string(f.exp));
        EXPECT_FALSE(loseCard->text_exp->visible());
        // The numbers are gone three seconds after their turn.
        h.advance(2100);
        // By now 1000 + 2100 = 3100 ms have passed since the last turn, just beyond the 3000 ms
        // its numbers live.
        EXPECT_TRUE(numbers(*view).empty());

        // Playing to the end does not raise the event by itself; the click on the button does.
        EXPECT_EQ(movieComplete, 0);
        click(ui.btn_close);
        EXPECT_EQ(movieComplete, 1);
        h.advance(400);
        EXPECT_TRUE(view->gone());
        // Counted again after the closing time, so a second event sent while the panel goes away
        // would be noticed.
        EXPECT_EQ(movieComplete, 1);
        // A win adds the fight's experience exactly once; applying it twice would leave twice
        // f.exp here. A loss adds nothing.
        EXPECT_EQ(users->me()->exp, expBefore + (heroStrong ? f.exp : 0));
    }
}

// Feeds hand-made replies straight into the panel, without a fight on the server, to reach records
// with no turns or with values out of range.
TEST_F(FightPlayback, NoTurnsOrMalformedTurnsStillEndAndTheResultDecides) {
    logIn("hero");
    auto me = users->me();
    json hero = gametest::userRecord(me->user_id, me->name, {{"hp", 50}, {"ap", 10}});
    json foe = gametest::userRecord("990", "稻草人", {{"type", "2"}, {"hp", 40}, {"ap", 10}});
    struct Case {
        const char* name;
        json record;
        bool heroWins;
        const char* msg;
        const char* red; // the first turn's red number, "" when there is none
    } cases[] = {
        {"no turns, lost", json::array(), false, "挑战失败", ""},
        {"no turns, won", json::array(), true, "挑战成功", ""},
        // An unknown side hits userB; a negative damage plays as 0, a huge one as the full hit
        // points; the result still says who won.
        {"malformed",
         json::array({{{"hurtUser", "12345"}, {"damageAd", -7}, {"damageAp", 1e12}, {"type", 1}}}),
         false, "挑战失败", "-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json reply = {{"s", 1},
                      {"userA", hero},
                      {"userB", foe},
                      {"record", c.record},
                      {"exp", 7},
                      {"levelUp", 0},
                      {"winner", c.heroWins ? me->user_id : std::string("990")}};
        // The reply goes through the same import as a real one, so the limits on damage are tested
        // along with the playback.
        auto result = std::make_shared<mygame::FightVo>();
        result->importData(reply);
        fights->fightVoCache = result;
        FightDataEvent done(FightDataEvent::FIGHT_COMPLETE, result);
        game->context()->eventDispatcher()->dispatchEvent(done);
        h.frames(1);
        auto view = fightView();
        ASSERT_TRUE(view);
        auto& ui = *view->ui;
        if (c.record.empty()) {
            // The end state at once: the button and the text, no grey card, no experience.
            EXPECT_TRUE(ui.btn_close->visible());
            EXPECT_EQ(ui.text_msg->text(), c.msg);
            // Longer than the second a first turn would take, so a grey card or experience text
            // that came late would show up too.
            h.advance(1500);
            EXPECT_FALSE(grey(*ui.card_a) || grey(*ui.card_b));
            EXPECT_FALSE(ui.card_a->text_exp->visible() || ui.card_b->text_exp->visible());
        } else {
            EXPECT_FALSE(ui.btn_close->visible());
            // The only turn plays at 1000 ms. 400 ms later its numbers are still flying, and the
            // end effects have already begun.
            h.advance(1400);
            auto flying = numbers(*view);
            ASSERT_EQ(flying.size(), 2u);
            EXPECT_EQ(flying[0]->text_hp->text(), c.red);
            // The huge spell damage is cut to userB's 40 hit points. That is at least 1.8 times
            // the spell attack of 10, which is 18, so it also counts as critical.
            EXPECT_EQ(flying[1]->text_hp->text(), "会心 -40");
            // 40 less 0 and 40 leaves userB's bar empty, while userA was never hit and stays full.
            EXPECT_DOUBLE_EQ(ui.card_b->bar_hp->value(), 0);
            EXPECT_DOUBLE_EQ(ui.card_a->bar_hp->value(), 1);
            // A single turn is also the last one, so the button comes with it.
            EXPECT_TRUE(ui.btn_close->visible());
            EXPECT_EQ(ui.text_msg->text(), c.msg);
            // The reply's winner, not the replayed hit points, picks the grey card.
            EXPECT_TRUE(grey(*ui.card_a));
            EXPECT_TRUE(ui.card_b->text_exp->visible());
        }
        // The count runs on through the cases, so each one compares it with its own starting
        // value.
        int before = movieComplete;
        click(ui.btn_close);
        EXPECT_EQ(movieComplete, before + 1);
        h.advance(400);
        EXPECT_TRUE(view->gone());
    }
}
