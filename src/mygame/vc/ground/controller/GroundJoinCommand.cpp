/*
 * Adds a new GroundView to LAYER_MAIN; if the injector has no AppLayer or the layer is unset,
 * nothing happens.
 */
#include "mygame/vc/ground/controller/GroundJoinCommand.h"

#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "mygame/vc/ground/view/GroundView.h"

namespace mygame {

void GroundJoinCommand::execute() {
    auto layer = context().injector()->getOrNull<common::AppLayer>();
    if (layer && layer->LAYER_MAIN)
        layer->LAYER_MAIN->addChild(engine::make<GroundView>());
}

} // namespace mygame
