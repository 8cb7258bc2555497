/*
 * Start-up step that pairs the character panel's view with its mediator and leaves, in the shared
 * ControlPanelOpeners, the function that pops the panel.
 */
#include "mygame/vc/charpanel/CharPanelStartCommand.h"

#include "common/center/PopCenter.h"
#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/charpanel/CharPanelMediator.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "mygame/vc/events/ControlPanelOpeners.h"

namespace mygame {

void CharPanelStartCommand::execute() {
    mkit::CT::trace("CharPanelStartCommand");
    context().mediatorMap()->mapView<CharPanelView, CharPanelMediator>();
    // The control bar's button pops a new panel each time.
    auto& in = *context().injector();
    // An openers object that is already mapped is kept, since a fresh one would lose the functions
    // other code has set in it.
    if (!in.has<ControlPanelOpeners>())
        in.mapValue<ControlPanelOpeners>(std::make_shared<ControlPanelOpeners>());
    in.get<ControlPanelOpeners>()->charPanel = [] {
        common::PopCenter::POP(engine::make<CharPanelView>());
    };
}

} // namespace mygame
