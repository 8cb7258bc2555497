// The characters on the ground after real fights against the real server: a beaten monster
// shakes, fades and is gone (also when the ground is rebuilt before its fade ends); a beaten
// player is thrown to a random place; the winner stays; and the tip counts a beaten player's
// protection down by the server clock.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "common/view/tip/TipDriver.h"
#include "engine/app/Context.h"
#include "engine/app/MediatorMap.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mygame/GameModuleContext.h"
#include "mygame/Setting.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/ground/character/CharacterTip.h"
#include "mygame/vc/ground/character/CharacterTipUI.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

namespace {

struct Characters : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;
    std::string rivalId;

    // A rival player registered over HTTP on the starting site, then the player logged in.
    void SetUp() override {
        servertest::Client rival(world.port);
        rivalId = rival.signUp("对手", world.pics)["user"]["user_id"].get<std::string>();
        servertest::Client me(world.port);
        me.call("user/register", {{"name", "主角"},
                                  {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
                                  {"img", world.pics + "players/hero03.png"},
                                  {"info", ""}});
        game = std::make_unique<Game>(world);
        game->login("主角", "password");
    }
    std::string meId() const { return game->users()->me()->user_id; }
    std::shared_ptr<mygame::GroundView> ground() const { return shownGround(); }
    std::shared_ptr<mygame::CharacterView> character(const std::string& id) const {
        return characterOn(id);
    }
    std::string monsterId() const {
        for (auto& c : ground()->charContainer->children())
            if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
                v && v->user->type == mygame::UserVo::TYPE_NPC)
                return v->user->user_id;
        return "";
    }
    // The strong side strikes first and hard; the weak one has little life.
    void stage(const std::string& strong, const std::string& weak) {
        world.setUser(strong, "dex", 200);
        world.setUser(strong, "ad", 60);
        world.setUser(strong, "hp", 500);
        world.setUser(weak, "dex", 1);
        world.setUser(weak, "ad", 1);
        world.setUser(weak, "hp", 60);
        world.setUser(weak, "def", 0);
        // Nor does the protection of an earlier defeat end there.
        world.setUser(weak, "safe_cd", 0);
        // The server's cool-down stands still with its clock: clear it; the client's runs out.
        world.setUser(meId(), "cd", 0);
        ASSERT_TRUE(game->runUntil([&] { return game->users()->me()->leftCd() == 0; }, 15000));
    }
    // Challenges the rival as the question's OK does (with the record its view shows), plays the
    // fight to its end and closes the panel.
    void fight(const std::string& opponent) {
        auto view = character(opponent);
        ASSERT_TRUE(view);
        auto target = view->user;
        mygame::FightEvent challenge(mygame::FightEvent::START_FIGHT, target);
        game->module()->context()->eventDispatcher()->dispatchEvent(challenge);
        std::shared_ptr<mygame::FightView> panel;
        ASSERT_TRUE(game->runUntil(
            [&] {
                for (auto& p : common::PopCenter::getInstance()->panels())
                    if (auto f = std::dynamic_pointer_cast<mygame::FightView>(p))
                        panel = f;
                return panel && panel->ui->btn_close->visible();
            },
            70000))
            << game->topPanelText();
        game->h.advance(400);
        game->clickButton(panel->ui->btn_close);
    }
    // Drags the ground by the picture so that the view stands in the middle of the stage.
    void bringIntoView(const mygame::CharacterView& view) {
        auto g = ground();
        engine::Point from{-1, -1};
        for (double y = 20; y < 580 && from.x < 0; y += 15)
            for (double x = 20; x < 880; x += 15) {
                auto hit = game->h.stage()->objectUnderPoint(x, y);
                if (hit &&
                    (hit == g->bg || hit == g->bg->loaderContent() || hit == g->bgContainer)) {
                    from = {x, y};
                    break;
                }
            }
        ASSERT_GE(from.x, 0) << "no free spot on the ground";
        auto c = engine::headless::Harness::centreOf(view);
        game->h.drag(from, {from.x + 450 - c.x, from.y + 300 - c.y}, 6);
    }
    // A stage point over the view's own visible pixels (the view follows the pointer to tell
    // them from the clear ones).
    engine::Point pointOn(const mygame::CharacterView& view) const {
        auto& h = game->h;
        auto b = view.getBounds(h.stage().get());
        for (double y = b.y + 2; y < b.bottom(); y += 4)
            for (double x = b.x + 2; x < b.right(); x += 4) {
                if (x <= 1 || y <= 0 || x >= 899 || y >= 600)
                    continue;
                h.mouseMove(x - 1, y);
                h.mouseMove(x, y);
                if (h.stage()->objectUnderPoint(x, y).get() == &view) {
                    h.mouseMove(5, 5);
                    return {x, y};
                }
            }
        ADD_FAILURE() << "no visible pixel of " << view.user->name;
        return {0, 0};
    }
};

} // namespace

TEST_F(Characters, TheLoserOfAFightIsThrownOrRemovedAndTheWinnerStays) {
    std::string monster = monsterId();
    ASSERT_FALSE(monster.empty());
    struct Case {
        const char* name;
        bool rivalIsMonster;
        bool heroWins;
    } cases[] = {
        {"lost to a monster", true, false},
        {"lost to a player", false, false},
        {"beat a player", false, true},
        {"beat a monster", true, true},
    };
    auto cur = game->maps()->curMap();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rival = c.rivalIsMonster ? monster : rivalId;
        std::string winner = c.heroWins ? meId() : rival, loser = c.heroWins ? rival : meId();
        stage(winner, loser);
        auto win = character(winner), lose = character(loser);
        ASSERT_TRUE(win && lose);
        double winX = win->x(), winY = win->y(), loseX = lose->x(), loseY = lose->y();
        int recordX = lose->user->x, recordY = lose->user->y;

        fight(rival);
        // The winner does not move, now or later.
        auto stays = [&] {
            EXPECT_DOUBLE_EQ(win->x(), winX);
            EXPECT_DOUBLE_EQ(win->y(), winY);
            EXPECT_DOUBLE_EQ(win->bitmap->x(), 0);
            EXPECT_DOUBLE_EQ(win->bitmap->y(), 0);
        };
        stays();
        if (c.rivalIsMonster && c.heroWins) {
            // Shaken with the default shake, one offset a frame, back at its place on the 12th.
            ASSERT_EQ(lose->x(), loseX);
            std::vector<double> offsets;
            for (int frame = 0; frame < 11; ++frame) {
                game->h.frames(1);
                offsets.push_back(lose->x() - loseX);
                EXPECT_DOUBLE_EQ(lose->alpha(), 1);
            }
            EXPECT_EQ(offsets, (std::vector<double>{8, -6, 5, -4, 3, -2, 2, -1, 1, -1, 0}));
            game->h.frames(1);
            EXPECT_DOUBLE_EQ(lose->x(), loseX);
            // Then faded out over 0.9 s, and gone with its mediator.
            game->h.advance(450);
            EXPECT_GT(lose->alpha(), 0);
            EXPECT_LT(lose->alpha(), 1);
            game->h.advance(400);
            EXPECT_TRUE(lose->parent());
            game->h.advance(100);
            EXPECT_FALSE(lose->parent());
            EXPECT_FALSE(character(loser));
            EXPECT_FALSE(game->module()->context()->mediatorMap()->hasMediatorForView(lose.get()));
            EXPECT_FALSE(game->users()->getUserById(loser));
        } else {
            // A player is thrown to a random place on the picture; a lost monster would stay.
            game->h.frames(1);
            // (One of the two may land where it was by chance, one time in some hundreds.)
            EXPECT_TRUE(lose->x() != loseX || lose->y() != loseY);
            EXPECT_EQ(lose->x(), std::floor(lose->x()));
            EXPECT_EQ(lose->y(), std::floor(lose->y()));
            EXPECT_GE(lose->x(), 0);
            EXPECT_LE(lose->x(), cur->width - mygame::Setting::imgMaxWidth);
            EXPECT_GE(lose->y(), 0);
            EXPECT_LE(lose->y(), cur->height - mygame::Setting::imgMaxHeight);
            // The view is there at once; its picture glides from the old place for a second.
            EXPECT_NE(lose->bitmap->x(), 0);
            game->h.advance(1100);
            EXPECT_DOUBLE_EQ(lose->bitmap->x(), 0);
            EXPECT_DOUBLE_EQ(lose->bitmap->y(), 0);
            EXPECT_DOUBLE_EQ(lose->alpha(), 1);
            EXPECT_EQ(character(loser), lose);
            // Only the picture moved: the record keeps its place.
            EXPECT_EQ(lose->user->x, recordX);
            EXPECT_EQ(lose->user->y, recordY);
        }
        stays();
        game->settle();
    }
}

TEST_F(Characters, TheEndOfAFightThrowsTheLoserOnlyWhenItIsAPlayer) {
    // A beaten monster has left the ground before the end is announced; should a monster named
    // as the loser still stand there, it stays where it is. The announcement is made by hand.
    auto fights = game->module()->context()->injector()->get<mygame::FightModel>();
    const struct {
        const char* name;
        bool monster;
    } cases[] = {{"a beaten player", false}, {"a beaten monster", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lose = character(c.monster ? monsterId() : rivalId);
        ASSERT_TRUE(lose);
        auto fight = std::make_shared<mygame::FightVo>();
        fight->userA = std::make_shared<mygame::UserVo>(*game->users()->me());
        fight->userB = std::make_shared<mygame::UserVo>(*lose->user);
        fight->winner = meId();
        fights->fightVoCache = fight;
        double x = lose->x(), y = lose->y();
        mygame::FightDataEvent end(mygame::FightDataEvent::FIGHT_MOVIE_COMPLETE);
        game->module()->context()->eventDispatcher()->dispatchEvent(end);
        game->h.frames(1);
        if (c.monster) {
            EXPECT_EQ(lose->x(), x);
            EXPECT_EQ(lose->y(), y);
            EXPECT_DOUBLE_EQ(lose->bitmap->x(), 0);
            EXPECT_DOUBLE_EQ(lose->bitmap->y(), 0);
        } else {
            // (It may land where it was by chance, one time in many thousands.)
            EXPECT_TRUE(lose->x() != x || lose->y() != y);
        }
        game->h.advance(1100);
    }
}

TEST_F(Characters, TheTipCountsABeatenPlayersProtectionDownOnceASecond) {
    auto tips = common::TipDriver::getInstance();
    auto ui = std::dynamic_pointer_cast<mygame::CharacterTipUI>(
        mkit::SPP::get<mygame::CharacterTip>()->content());
    ASSERT_TRUE(ui);
    auto shown = [&] { return std::stoi(ui->text_safeCd->text()); };
    // A refresh shows records the player knew already: the views hold the site reply's records.
    for (bool refreshed : {false, true}) {
        SCOPED_TRACE(refreshed ? "after a refresh" : "as the site was first shown");
        if (refreshed) {
            game->maps()->refreshMap();
            ASSERT_TRUE(game->runUntil([&] {
                auto v = character(rivalId);
                return v && v->user != game->users()->getUserById(rivalId) && groundShown();
            }));
            game->settle();
        }
        stage(meId(), rivalId);
        fight(rivalId);
        game->settle();
        game->h.advance(1100); // the rival's throw has ended
        auto rival = character(rivalId);
        ASSERT_TRUE(rival);
        bringIntoView(*rival);
        auto at = pointOn(*rival);
        auto hover = [&] {
            game->h.mouseMove(at.x - 1, at.y);
            game->h.mouseMove(at.x, at.y);
            ASSERT_TRUE(tips->isOnTip(rival.get()));
            ASSERT_TRUE(ui->stage());
        };

        hover();
        // Read between frames, where the seconds tick, so each second read has ticked once.
        game->h.advance(16);
        int first = shown();
        int protection = mygame::Setting::safeCd;
        EXPECT_GE(first, protection - 2);
        EXPECT_LE(first, protection);
        EXPECT_EQ(ui->text_name->text(), "对手");
        for (int s = 1; s <= 3; ++s) {
            game->h.advance(1000);
            EXPECT_EQ(shown(), first - s);
        }
        // Away from the tip nothing is counted on it; shown again, it is right at once.
        game->h.mouseMove(5, 5);
        EXPECT_FALSE(tips->isOnTip(rival.get()));
        game->h.advance(10000);
        hover();
        EXPECT_EQ(shown(), first - 13);
        // Over, it stays at 0.
        game->h.advance(1000.0 * (first - 13));
        EXPECT_EQ(shown(), 0);
        game->h.advance(5000);
        EXPECT_EQ(shown(), 0);
        game->h.mouseMove(5, 5);
    }
}

TEST_F(Characters, AMonsterBeatenJustBeforeTheGroundRebuildsGoesWithIt) {
    std::string monster = monsterId();
    ASSERT_FALSE(monster.empty());
    stage(meId(), monster);
    std::weak_ptr<mygame::CharacterView> leaving = character(monster);
    fight(monster);
    // Its shake is over and its fade has begun; the refresh rebuilds the ground before it ends.
    game->h.frames(14);
    ASSERT_TRUE(leaving.lock() && leaving.lock()->alpha() < 1);
    game->maps()->refreshMap();
    std::weak_ptr<engine::DisplayContainer> old = ground()->charContainer;
    // Rebuilt and shown whole, so that a monster missing from it is one that went, not one that
    // has yet to come.
    ASSERT_TRUE(game->runUntil(
        [&] { return ground()->charContainer != old.lock() && groundShown(); }, 3000));
    game->h.advance(2000);
    EXPECT_FALSE(character(monster));
    EXPECT_TRUE(leaving.expired());
}
