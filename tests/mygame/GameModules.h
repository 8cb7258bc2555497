#pragma once
// The network and game modules under a shell context, as the shell adds them, for the tests that
// run the modules against a server: the fixture `f` holds `layer`, `shell`, `net`, `game`,
// `users`, `maps` and `fights`.
#include "engine/app/Context.h"
#include "engine/display/Sprite.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mynet/NetModule.h"
#include "mynet/controller/HttpRemoteCenter.h"

namespace gametest {

// Adds both modules to `f.layer` and takes the game module's models.
template <class Fixture> void addModules(Fixture& f) {
    f.shell = engine::app::Context::create<engine::app::Context>(f.layer);
    f.net = engine::make<mynet::NetModule>();
    f.net->setAppLayer(f.layer);
    f.layer->addChild(f.net);
    f.net->setParentInjector(f.shell->injector());
    f.game = engine::make<mygame::GameModule>();
    f.game->setAppLayer(f.layer);
    f.layer->addChild(f.game);
    f.game->setParentInjector(f.shell->injector());
    const std::shared_ptr<mygame::GameModule>& game = f.game;
    auto& in = *game->context()->injector();
    f.users = in.get<mygame::UserModel>();
    f.maps = in.get<mygame::MapModel>();
    f.fights = in.get<mygame::FightModel>();
}

// Disposes both modules and drops the call centre that served them.
template <class Fixture> void removeModules(Fixture& f) {
    f.game->dispose();
    f.net->dispose();
    mynet::HttpRemoteCenter::getInstance()->destory();
}

} // namespace gametest
