// The character button of the controller bar against the real server: it glows yellow while a
// level-up is possible, from the next change of the player's record on.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "engine/display/Filters.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/charpanel/CharPanelUI.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

namespace {

std::shared_ptr<mygame::ControllerView> controller() {
    for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
        if (auto v = std::dynamic_pointer_cast<mygame::ControllerView>(c))
            return v;
    return nullptr;
}

// The button's glow: one yellow halo of 6 pixels, or none.
bool glows(const engine::DisplayObject& button) {
    auto& f = button.filters();
    if (f.empty())
        return false;
    EXPECT_EQ(f.size(), 1u);
    auto glow = std::dynamic_pointer_cast<engine::GlowFilter>(f.front());
    EXPECT_TRUE(glow);
    if (glow) {
        EXPECT_EQ(glow->color, 0xFFFF00u);
        EXPECT_DOUBLE_EQ(glow->blurX, 6);
        EXPECT_DOUBLE_EQ(glow->blurY, 6);
        EXPECT_FALSE(glow->inner);
    }
    return true;
}

} // namespace

TEST(ControlPanelGlow, TheCharacterButtonGlowsOnceAFightMakesALevelUpPossible) {
    World world;
    servertest::Client c(world.port);
    auto id = c.signUp("成长者", world.pics)["user"]["user_id"].get<std::string>();
    // Level 1 needs 50 experience; the player has one too little, and strikes hard and first.
    world.setUser(id, "exp", 49);
    world.setUser(id, "dex", 200);
    world.setUser(id, "ad", 500);
    Game game(world);
    game.login("成长者", "password");
    auto me = game.users()->me();
    ASSERT_EQ(me->exp, 49);
    auto bar = controller();
    auto button = bar->ui->btn_char;
    EXPECT_FALSE(glows(*button));

    // A monster beaten: the experience it brings makes the level-up possible.
    std::shared_ptr<mygame::UserVo> monster;
    for (auto& u :
         game.maps()->curMap()->userList.value_or(std::vector<std::shared_ptr<mygame::UserVo>>{}))
        if (u->type == mygame::UserVo::TYPE_NPC)
            monster = u;
    ASSERT_TRUE(monster);
    mygame::FightEvent challenge(mygame::FightEvent::START_FIGHT, monster);
    game.module()->context()->eventDispatcher()->dispatchEvent(challenge);
    std::shared_ptr<mygame::FightView> fight;
    ASSERT_TRUE(game.runUntil(
        [&] {
            auto& panels = common::PopCenter::getInstance()->panels();
            fight = panels.empty() ? nullptr
                                   : std::dynamic_pointer_cast<mygame::FightView>(panels.back());
            return fight && fight->ui->btn_close->visible();
        },
        70000))
        << game.topPanelText();
    EXPECT_FALSE(glows(*button)); // the outcome is applied when the panel is closed
    game.settle();
    game.clickButton(fight->ui->btn_close);
    ASSERT_GE(me->exp, 50);
    EXPECT_TRUE(glows(*button));
    game.settle();

    // The level-up through the character panel spends the experience; the glow goes.
    game.clickButton(button);
    game.settle();
    auto& panels = common::PopCenter::getInstance()->panels();
    ASSERT_FALSE(panels.empty());
    auto panel = std::dynamic_pointer_cast<mygame::CharPanelView>(panels.back());
    ASSERT_TRUE(panel);
    int exp = me->exp;
    game.clickButton(panel->ui->btn_levelUp);
    ASSERT_TRUE(game.runUntil([&] { return me->level == 2; }, 3000));
    EXPECT_EQ(me->exp, exp - 50);
    ASSERT_LT(me->exp, me->expLevelUp());
    EXPECT_FALSE(glows(*button));
    EXPECT_EQ(bar->ui->text_level->text(), "LV:2");
}
