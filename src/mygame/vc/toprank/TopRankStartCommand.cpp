#include "mygame/vc/toprank/TopRankStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/toprank/view/TopRankMediator.h"
#include "mygame/vc/toprank/view/TopRankView.h"

namespace mygame {

void TopRankStartCommand::execute() {
    mkit::CT::trace("TopRankStartCommand");
    context().mediatorMap()->mapView<TopRankView, TopRankMediator>();
}

} // namespace mygame
