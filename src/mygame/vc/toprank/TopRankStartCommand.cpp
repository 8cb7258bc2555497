/*
 * Pairs the ranking panel with its mediator and installs the function that pops the panel up. The
 * mapping comes first, so it exists before a panel can be opened.
 */
#include "mygame/vc/toprank/TopRankStartCommand.h"

#include "common/center/PopCenter.h"
#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/events/ControlPanelOpeners.h"
#include "mygame/vc/toprank/view/TopRankMediator.h"
#include "mygame/vc/toprank/view/TopRankView.h"

namespace mygame {

void TopRankStartCommand::execute() {
    mkit::CT::trace("TopRankStartCommand");
    context().mediatorMap()->mapView<TopRankView, TopRankMediator>();
    // The control bar's button pops a new panel each time.
    auto& in = *context().injector();
    // The openers object is shared with other start commands, so it is created only when absent;
    // replacing it would lose openers already set.
    if (!in.has<ControlPanelOpeners>())
        in.mapValue<ControlPanelOpeners>(std::make_shared<ControlPanelOpeners>());
    in.get<ControlPanelOpeners>()->topRank = [] {
        common::PopCenter::POP(engine::make<TopRankView>());
    };
}

} // namespace mygame
