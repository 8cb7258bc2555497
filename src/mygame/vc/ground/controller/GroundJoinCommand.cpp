/*
 * Puts a single GroundView into the main layer, or reveals the one already there. The event's type
 * decides: LOGIN_LEAVING prepares it hidden, another type shows it.
 */
#include "mygame/vc/ground/controller/GroundJoinCommand.h"

#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "mygame/vc/events/LoginEvent.h"
#include "mygame/vc/ground/view/GroundView.h"

namespace mygame {

void GroundJoinCommand::execute() {
    auto layer = context().injector()->getOrNull<common::AppLayer>();
    if (!layer || !layer->LAYER_MAIN)
        return;
    auto& main = *layer->LAYER_MAIN;
    std::shared_ptr<GroundView> ground;
    for (auto& child : main.children())
        if (auto g = std::dynamic_pointer_cast<GroundView>(child))
            ground = g;
    bool ahead = event().type() == LoginEvent::LOGIN_LEAVING;
    if (ground) {
        if (!ahead)
            ground->reveal();
        return;
    }
    // Visibility is settled before addChild, because GroundMediator reads it when a map arrives to
    // decide whether the music must wait.
    ground = engine::make<GroundView>();
    // Nothing of it may show through the fading login panel.
    if (ahead)
        ground->setVisible(false);
    main.addChild(ground);
}

} // namespace mygame
