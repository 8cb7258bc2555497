#include "mygame/vc/ground/controller/GroundJoinCommand.h"

#include "engine/app/Context.h"
#include "myapp/shell/AppLayer.h"
#include "mygame/vc/ground/view/GroundView.h"

namespace mygame {

void GroundJoinCommand::execute() {
    auto layer = context().injector()->getOrNull<myapp::AppLayer>();
    if (layer && layer->LAYER_MAIN)
        layer->LAYER_MAIN->addChild(engine::make<GroundView>());
}

} // namespace mygame
