/*
 * Puts the four views of the control area into the menu layer after log-in and then writes the
 * first log line.
 */
#include "mygame/vc/controlpanel/controller/ControlPanelJoinCommand.h"

#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/controlpanel/view/CdTimeView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/controlpanel/view/MapInfoView.h"

namespace mygame {

void ControlPanelJoinCommand::execute() {
    auto& in = *context().injector();
    auto layer = in.getOrNull<common::AppLayer>();
    // Without a menu layer the command ends here, and the log line is left out too.
    if (!layer || !layer->LAYER_MENU)
        return;
    auto& menu = *layer->LAYER_MENU;
    menu.addChild(engine::make<ControllerView>());
    menu.addChild(engine::make<MapInfoView>());
    menu.addChild(engine::make<CdTimeView>());
    menu.addChild(engine::make<ChatTextField>());
    // Comes after the chat panel is added, because the panel's mediator is what shows log lines.
    in.get<ChatModel>()->send("登陆游戏！");
}

} // namespace mygame
