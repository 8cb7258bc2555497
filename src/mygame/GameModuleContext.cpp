#include "mygame/GameModuleContext.h"

#include "mkit/utils/debug/CT.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleMediator.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/fight/FightModel.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/net/RemoteModel.h"
#include "mygame/ui/panel/PopPanels.h"
#include "mygame/vc/charpanel/CharPanelStartCommand.h"
#include "mygame/vc/controlpanel/ControlPanelStartCommand.h"
#include "mygame/vc/fight/FightStartCommand.h"
#include "mygame/vc/ground/GroundStartCommand.h"
#include "mygame/vc/login/LoginStartCommand.h"
#include "mygame/vc/map/MapStartCommand.h"
#include "mygame/vc/toprank/TopRankStartCommand.h"
#include "mygame/vc/worldmap/WorldMapStartCommand.h"

namespace mygame {

void GameModuleContext::startup() {
    mkit::CT::trace("gameModule startup");
    auto& in = *injector();
    in.mapClass<IRemote, RemoteModel>();
    // The message panels are YesViews through the pop-up centre, unless the shell maps others.
    if (!in.has<IMessagePanels>())
        in.mapSingleton<IMessagePanels, PopPanels>();
    in.mapSingleton<FightModel>();
    in.mapSingleton<ChatModel>();
    // The map and player models know each other: both are registered before either is filled.
    auto mapModel = std::make_shared<MapModel>();
    auto userModel = std::make_shared<UserModel>();
    in.mapValue<MapModel>(mapModel);
    in.mapValue<UserModel>(userModel);
    in.injectInto(*mapModel);
    in.injectInto(*userModel);

    auto* commands = commandMap();
    commands->mapEvent<LoginStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<GroundStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<ControlPanelStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<CharPanelStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<FightStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<MapStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<TopRankStartCommand>(STARTUP_COMPLETE);
    commands->mapEvent<WorldMapStartCommand>(STARTUP_COMPLETE);
    Context::startup();
    // The module view is already under the root, so its mediator comes the moment the mapping
    // exists: mapped after the start commands, every screen is mapped before the first panel.
    mediatorMap()->mapView<GameModule, GameModuleMediator>();
}

} // namespace mygame
