// The shell's start on a stage: settings, the six layers, the services on their layers, the two
// modules with one set of shared models, and the eight start commands before the login panel.
#include "myapp/AppShell.h"
#include "common/center/PopCenter.h"
#include "common/system/SysSetting.h"
#include "common/view/AppLayer.h"
#include "common/view/mouse/CursorDriver.h"
#include "common/view/tip/TipDriver.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "mkit/MkitSetting.h"
#include "mkit/driver/StageDriver.h"
#include "myapp/shell/AppShellContext.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/Setting.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/net/IRemote.h"
#include "mynet/NetModule.h"
#include "mynet/NetModuleContext.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace myapp;

namespace {

// Takes a service out of the singleton registry if it is there. Singleton::getInstance<T>() only
// looks up and may return null, whereas T::getInstance() would create the service just to destroy
// it.
template <class T> void drop() {
    if (auto d = mkit::Singleton::getInstance<T>())
        d->destory();
}

// Each test gets a fresh loop, stage and shell, but the services and settings that a start touches
// are shared by the process and would reach the next test; TearDown() puts them back.
struct Shell : ::testing::Test {
    engine::Loop loop{engine::Loop::Time::Virtual};
    std::shared_ptr<engine::Stage> stage = engine::make<engine::Stage>(900, 600);
    std::shared_ptr<AppShell> shell = engine::make<AppShell>();

    void TearDown() override {
        // The shell goes first, while the services are still registered.
        shell->dispose();
        drop<common::PopCenter>();
        drop<common::TipDriver>();
        drop<common::CursorDriver>();
        // These are the values before a start; the first test checks that a start changes them to
        // true, 1.1 and 0.3.
        mygame::Setting::onMobi = false;
        mkit::MkitSetting::UIScale = 1;
        common::SysSetting::popMaskAlpha = 0.4;
    }
    // The lines of the debug trace that name a start-up step, in order.
    static std::vector<std::string> steps(const std::string& log) {
        // The table below is only the set of names to look for; the order of the result comes from
        // the sort by position in the log. A step that was not logged drops out, so the comparison
        // with the full list fails.
        std::vector<std::string> out;
        for (const char* step :
             {"shell loaded", "netModule startup", "netModule added", "gameModule startup",
              "LoginStartCommand", "GroundStartCommand", "ControlPanelStartCommand",
              "CharPanelStartCommand", "FightStartCommand", "MapStartCommand",
              "TopRankStartCommand", "WorldMapStartCommand", "gameModule added"}) {
            // This is a substring search: MapStartCommand is also found inside
            // WorldMapStartCommand, five characters in. Were only the latter logged, both names
            // would be reported, but in the wrong order for the expected list, so the check would
            // still fail.
            if (log.find(step) != std::string::npos)
                out.push_back(step);
        }
        // Compares first occurrences; the names in out were all found above, so neither find
        // returns npos.
        std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
            return log.find(a) < log.find(b);
        });
        return out;
    }
};

} // namespace

TEST_F(Shell, StartsOnlyOnTheStageInTheFixedOrder) {
    fixtures::TraceCapture log;
    // Making the shell starts nothing: there is no context and onMobi is still false. addChild()
    // then runs the whole start before it returns, as the checks follow it without running the
    // loop.
    EXPECT_FALSE(shell->context());
    EXPECT_FALSE(mygame::Setting::onMobi);
    stage->addChild(shell);

    EXPECT_TRUE(mygame::Setting::onMobi);
    EXPECT_DOUBLE_EQ(mkit::MkitSetting::UIScale, 1.1);
    EXPECT_DOUBLE_EQ(common::SysSetting::popMaskAlpha, 0.3);
    EXPECT_EQ(mkit::StageDriver::stage(), stage);
    EXPECT_TRUE(common::PopCenter::getInstance()->started());
    EXPECT_EQ(steps(log.text()),
              (std::vector<std::string>{
                  "shell loaded", "netModule startup", "netModule added", "gameModule startup",
                  "LoginStartCommand", "GroundStartCommand", "ControlPanelStartCommand",
                  "CharPanelStartCommand", "FightStartCommand", "MapStartCommand",
                  "TopRankStartCommand", "WorldMapStartCommand", "gameModule added"}));

    // A second visit to the stage starts nothing again.
    log.clear();
    // Back on the stage the shell must not start again, or the modules and services would be set
    // up twice.
    shell->removeFromParent();
    stage->addChild(shell);
    EXPECT_FALSE(log.contains("shell loaded"));
}

TEST_F(Shell, SixLayersBottomToTopThenTheTwoModulesWithOneSetOfModels) {
    stage->addChild(shell);
    auto layer = common::AppLayer::app();
    ASSERT_EQ(shell->getChildAt(0), layer);
    std::vector<std::string> names;
    for (auto& child : layer->children())
        names.push_back(child->name());
    // Six layers plus the two modules, which are children of the same parent at indexes 6 and 7.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"LAYER_BG", "LAYER_MAIN", "LAYER_MENU", "LAYER_PANEL",
                                        "LAYER_TIP", "LAYER_MOUSE"}));
    for (auto& l : {layer->LAYER_BG, layer->LAYER_MAIN, layer->LAYER_MENU, layer->LAYER_PANEL})
        EXPECT_TRUE(l->mouseEnabled() && l->mouseChildren()) << l->name();
    // These two lie over the other layers in the child order; with mouse input off they do not
    // take events meant for what is below them.
    for (auto& l : {layer->LAYER_TIP, layer->LAYER_MOUSE})
        EXPECT_FALSE(l->mouseEnabled() || l->mouseChildren()) << l->name();

    auto net = std::dynamic_pointer_cast<mynet::NetModule>(layer->getChildAt(6));
    auto game = std::dynamic_pointer_cast<mygame::GameModule>(layer->getChildAt(7));
    ASSERT_TRUE(net && game);
    EXPECT_EQ(net->appLayer(), layer);
    EXPECT_EQ(game->appLayer(), layer);
    ASSERT_TRUE(net->context() && game->context());
    EXPECT_EQ(game->context()->contextView(), layer);
    // What the shell registered is visible in the modules.
    EXPECT_EQ(game->context()->injector()->get<common::AppLayer>(), layer);

    auto& in = *game->context()->injector();
    auto users = in.get<mygame::UserModel>();
    auto maps = in.get<mygame::MapModel>();
    EXPECT_EQ(in.get<mygame::UserModel>(), users);
    EXPECT_EQ(in.get<mygame::FightModel>(), in.get<mygame::FightModel>());
    EXPECT_NE(in.get<mygame::IRemote>(), in.get<mygame::IRemote>()); // a new one for each need
    // The two models that know each other hold the shared instances.
    maps->mapUpdate({{"userList", {{{"user_id", "5"}}}}, {"map", {{"site", "0,0"}}}});
    // Only maps was given the update, so finding user 5 through users shows that the map model
    // writes to this same UserModel.
    EXPECT_TRUE(users->getUserById("5"));
    EXPECT_EQ(maps->getMapNum(), 1u);
    EXPECT_TRUE(game->context()->mediatorMap()->hasMediatorForView(game.get()));
    EXPECT_TRUE(net->context()->mediatorMap()->hasMediatorForView(net.get()));
}
