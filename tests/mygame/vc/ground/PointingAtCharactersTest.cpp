// Pointing at the characters on the ground against the real server: the tip of another player
// (its description with real markup shown as typed), of a monster ("NPC") and of the player
// himself ("你自己"); and the challenge question a click asks, word for word, for a player and
// for a monster, while a click on oneself asks nothing.
#include "common/center/PopCenter.h"
#include "common/view/tip/TextTip.h"
#include "common/view/tip/TipDriver.h"
#include "engine/app/Context.h"
#include "engine/util/Md5.h"
#include "mkit/event/MoEvent.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/vc/ground/character/CharacterTip.h"
#include "tests/mygame/vc/ground/Pointing.h"

#include <gtest/gtest.h>

using namespace screentest;

namespace {

// Markup that would take effect if it were not escaped: a bold tag and character references.
const std::string kMarkup = "<b>粗体</b> &amp; &lt;i&gt; 1<2 & 3>0";

// Each test starts with a rival of known level and rank on the server and the player logged in.
// Members are destroyed in reverse order, so the game goes before the world it was built on.
struct PointingAtCharacters : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;
    std::string rivalId;

    // The order matters: the rival gets his level and rank before the client logs in, so the
    // values are already in place when the ground is first built. A failed ASSERT here is fatal,
    // and gtest then skips the test body.
    void SetUp() override {
        servertest::Client rival(world.port);
        auto r = rival.call("user/register", {{"name", "Lin"},
                                              {"password", engine::md5Hex("pw")},
                                              {"img", world.pics + "players/hero02.png"},
                                              {"info", kMarkup}});
        ASSERT_GT(r["s"].get<int>(), 0);
        // The id is read from the login's answer; the registration's answer is used only for its
        // status.
        rivalId = rival
                      .call("user/login", {{"name", "Lin"},
                                           {"password", engine::md5Hex("pw")}})["user"]["user_id"]
                      .get<std::string>();
        // The expected texts repeat these numbers: "LV:5" and "RANK:12" in the tip, "[LV:5]
        // [RANK:12]" in the question.
        world.setUser(rivalId, "level", 5);
        world.setUser(rivalId, "rank", 12);
        ASSERT_GT(world.registerPlayer("主角", "pw", "players/hero03.png"), 0);
        game = std::make_unique<Game>(world);
        game->login("主角", "pw");
    }
    // The first monster in the container's child order, or null when the site has none, so callers
    // assert on it before use.
    std::shared_ptr<mygame::CharacterView> monster() const {
        for (auto& c : shownGround()->charContainer->children())
            if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
                v && v->user->type == mygame::UserVo::TYPE_NPC)
                return v;
        return nullptr;
    }
    std::shared_ptr<mygame::CharacterView> self() const {
        return characterOn(game->users()->me()->user_id);
    }
    // Null both when no panel is open and when the topmost one is of another kind.
    std::shared_ptr<mygame::YesNoView> question() const {
        auto& panels = common::PopCenter::getInstance()->panels();
        return panels.empty() ? nullptr
                              : std::dynamic_pointer_cast<mygame::YesNoView>(panels.back());
    }
};

} // namespace

TEST_F(PointingAtCharacters, TheTipOfAPlayerAMonsterAndThePlayerHimself) {
    // The onStage checks below look at these two pooled objects, which are fetched once and serve
    // all the cases.
    auto characterTip = mkit::SPP::get<mygame::CharacterTip>();
    auto textTip = mkit::SPP::get<common::TextTip>();
    auto npc = monster();
    ASSERT_TRUE(npc);
    struct Case {
        const char* who;
        std::shared_ptr<mygame::CharacterView> view;
        // The character tip's lines, or none for the text tip.
        std::vector<std::string> lines;
    } cases[] = {
        {"another player", characterOn(rivalId), {"Lin", "LV:5", "RANK:12", kMarkup}},
        {"a monster",
         npc,
         {npc->user->name, "LV:" + std::to_string(npc->user->level), "NPC", npc->user->info}},
        {"the player himself", self(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(c.view);
        hoverOn(*game, *c.view);
        ASSERT_TRUE(common::TipDriver::getInstance()->isOnTip(c.view.get()));
        // An empty list selects the text tip. In either branch the other tip must be off the
        // stage, so showing both at once fails too.
        if (c.lines.empty()) {
            EXPECT_TRUE(textTip->onStage());
            EXPECT_FALSE(characterTip->onStage());
            EXPECT_EQ(textTip->textField()->text(), "你自己");
        } else {
            EXPECT_TRUE(characterTip->onStage());
            EXPECT_FALSE(textTip->onStage());
            auto& ui = *characterTip->ui();
            EXPECT_EQ(ui.text_name->text(), c.lines[0]);
            EXPECT_EQ(ui.text_level->text(), c.lines[1]);
            EXPECT_EQ(ui.text_rank->text(), c.lines[2]);
            // For the rival this compares the raw string: "&amp;" has to come back as five
            // characters, not as a single "&".
            EXPECT_EQ(ui.text_info->text(), c.lines[3]);
            EXPECT_EQ(ui.text_safeCd->text(), "0");
        }
        // Both tips must be gone right after the pointer leaves, with no settling in between.
        pointAway(*game);
        EXPECT_FALSE(characterTip->onStage());
        EXPECT_FALSE(textTip->onStage());
    }
}

TEST_F(PointingAtCharacters, AClickAsksTheChallengeQuestionWordForWord) {
    auto npc = monster();
    ASSERT_TRUE(npc);
    auto bus = game->module()->context()->eventDispatcher();
    // Stays null until a fight is announced and is not reset between cases. The one accepted case
    // therefore comes last; placed earlier, it would make the later EXPECT_FALSE(challenged) fail.
    std::shared_ptr<mygame::UserVo> challenged;
    engine::EventDispatcher::Listener onFight([&](engine::Event& e) {
        if (auto* u = static_cast<mkit::MoEvent&>(e).dataIf<std::shared_ptr<mygame::UserVo>>())
            challenged = *u;
    });
    bus->addEventListener("startFight", onFight);
    struct Case {
        const char* who;
        std::shared_ptr<mygame::CharacterView> view;
        std::string question; // none: no question
        bool accept;
    } cases[] = {
        {"the player himself", self(), "", false},
        {"another player", characterOn(rivalId), "你确定要挑战 玩家 Lin[LV:5] [RANK:12] 吗?",
         false},
        // No rank part: two spaces stand side by side.
        {"a monster", npc,
         "你确定要挑战 NPC " + npc->user->name + "[LV:" + std::to_string(npc->user->level) +
             "]  吗?",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(c.view);
        auto at = hoverOn(*game, *c.view);
        game->h.click(at.x, at.y);
        game->settle();
        auto ask = question();
        if (c.question.empty()) {
            EXPECT_FALSE(ask);
            // A null question could also mean a panel of another kind, so the count rules out
            // every panel.
            EXPECT_EQ(game->panelCount(), 0u);
            continue;
        }
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->ui->text_title->text(), "挑战");
        EXPECT_EQ(ask->ui->text_content->text(), c.question);
        game->clickButton(c.accept ? ask->ui->btn_yes : ask->ui->btn_no);
        // Checked straight after the button click, before any settling, so the event has to be
        // sent during the click itself. The shared pointers are compared, so it must carry the
        // view's own user object, not an equal copy.
        if (c.accept)
            EXPECT_EQ(challenged, c.view->user);
        else
            EXPECT_FALSE(challenged);
        // Lets the answered question close first. While a panel's mask covers the ground there is
        // no free spot, and the next case's hoverOn needs one to start its drag.
        game->settle();
        pointAway(*game);
    }
    // The listener and the variable it captures by reference are locals of this test, while the
    // game lives on in the fixture until after the body ends.
    bus->removeEventListener("startFight", onFight);
}
